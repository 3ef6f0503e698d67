// Serves the files of a folder with chunked bodies, for the HTTP client's
// tests: GET /NAME answers the file NAME in pieces of 1,000 bytes, with no
// Content-Length, so Node frames the body in chunks. GET /truncated/NAME
// announces the file's length, sends half of it and breaks the connection.
// GET /silent is never answered. GET /stalled-body sends a head without a
// length and 1,000 bytes, then nothing for 35 s (past the client's receive
// time-out), then 1,000 bytes more, and closes; /stalled-body/chunked does
// the same in chunks. GET /pieces/NAME announces the file's
// length and sends it in writes of 1,460 bytes (one Ethernet segment's
// payload) with Nagle's algorithm off, each after the last has gone, as a
// real network delivers it; /pieces/chunked/NAME does the same in chunks.
// Answers for the downloader's tests:
// GET /raw/NAME writes one of the raw answers below and closes.
// GET /redirect/STATUS/N/NAME answers STATUS with the relative Location
// "../N-1/NAME", and at N = 0 the file NAME with its length.
// GET /redirect-to/STATUS?LOCATION answers STATUS with that Location (none
// when the query is empty). GET /redirect-body/N/NAME answers 301 to /NAME
// with a body of N bytes. GET /redirect-host/NAME answers 301 with an
// absolute Location built from the request's Host header.
// GET /status/N answers the status N, a Location (/medium.bin) and the
// body "body of N" with its length. GET /stall/NAME writes the first part
// of one of the stalled answers below, then nothing for 35 s, then the
// rest, and closes.
//   node chunked_server.js FOLDER PORT_FILE
const fs = require('fs');
const http = require('http');
const path = require('path');

const raw = {
  'excess': 'HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello, and more',
  'zero-then-bytes': 'HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\nunexpected',
  'interim-then-close': 'HTTP/1.1 100 Continue\r\n\r\n',
  'head-cut': 'HTTP/1.1 200 OK\r\nContent-Length: 5\r\nServer: par',
  'chunk-extension': 'HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;name=value\r\nhello\r\n0\r\n\r\n',
  'empty-value': 'HTTP/1.1 200 OK\r\nX-Empty:\r\nContent-Length: 5\r\n\r\nhello',
  'empty-location': 'HTTP/1.1 302 Found\r\nLocation:\r\nContent-Length: 0\r\n\r\n',
  // Heads as HTTP/1.1 reads them: line ends, header lines, status, length.
  'lf-redirect': 'HTTP/1.1 302 Found\nLocation: /medium.bin\nContent-Length: 0\n\n',
  'bare-cr': 'HTTP/1.1 200 OK\r\rContent-Length: 4\r\n\r\nEvil',
  'folded': 'HTTP/1.1 200 OK\r\nX-Long: a\r\n b\r\nContent-Length: 5\r\n\r\nhello',
  'no-colon': 'HTTP/1.1 200 OK\r\nServer test\r\nContent-Length: 5\r\n\r\nhello',
  'tab-location': 'HTTP/1.1 302 Found\r\nLocation:\t/echo/ok   \r\nContent-Length: 0\r\n\r\n',
  'short-status': 'HTTP/1.1 2 OK\r\nContent-Length: 2\r\n\r\nhi',
  'no-content': 'HTTP/1.1 204 No Content\r\n\r\nstray bytes',
  'two-lengths': 'HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nhello!',
  'crap-length': 'HTTP/1.1 200 OK\r\nContent-Length: crap\r\n\r\nhello',
  'spaced-name': 'HTTP/1.1 200 OK\r\nTransfer-Encoding : chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n',
  'status-600': 'HTTP/1.1 600 Beyond\r\nContent-Length: 5\r\n\r\nhello',
  'status-099': 'HTTP/1.1 099 Below\r\nContent-Length: 5\r\n\r\nhello',
  'unasked-101': 'HTTP/1.1 101 Switching Protocols\r\nUpgrade: other\r\nConnection: upgrade\r\n\r\nother bytes',
  'not-modified': 'HTTP/1.1 304 Not Modified\r\nContent-Length: 10\r\n\r\n',
  'negative-length': 'HTTP/1.1 200 OK\r\nContent-Length: -6\r\n\r\nhello!',
  'spaced-chunk-extension': 'HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5 ;x=y\r\nhello\r\n0\r\n\r\n',
};

// Chunk framing checked, and the status line's and Location's rules.
Object.assign(raw, {
  'chunk-runs-on': 'HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc5\r\nhello\r\n0\r\n\r\n',
  'chunk-ends-early': 'HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello0\r\n\r\n',
  'chunk-size-short': 'HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab1\r\nc\r\n0\r\n\r\n',
  'chunk-empty-size': 'HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n\r\n0\r\n\r\n',
  'chunk-cut-after-data': 'HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc',
  'status-after-space': ' HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello',
  'status-with-nul': 'HTTP/1.1 200 O\0K\r\nContent-Length: 5\r\n\r\nhello',
  'two-locations': 'HTTP/1.1 302 Found\r\nLocation: /echo/ok\r\nLocation: /echo/other\r\nContent-Length: 0\r\n\r\n',
  'same-location-twice': 'HTTP/1.1 302 Found\r\nLocation: /echo/ok\r\nlocation: /echo/ok\r\nContent-Length: 0\r\n\r\n',
  'interim-location': 'HTTP/1.1 103 Early Hints\r\nLocation: /echo/other\r\n\r\n' +
    'HTTP/1.1 302 Found\r\nLocation: /echo/ok\r\nContent-Length: 0\r\n\r\n',
});
// Answers for the downloader's status, console and time-out cases.
Object.assign(raw, {
  'evil-header': 'HTTP/1.1 200 OK\r\nX-Evil: \x1b]0;pwned\x07\x1b[2J\r\nContent-Length: 5\r\n\r\nhello',
  'error-cut': 'HTTP/1.1 404 Not Found\r\nContent-Length: 100\r\n\r\nshort',
  'redirect-cut': 'HTTP/1.1 302 Found\r\nLocation: /medium.bin\r\nContent-Length: 100\r\n\r\nshort',
});
const stalled = {
  'status-line': ['HTTP/1.1 20', '0 OK\r\nContent-Length: 2\r\n\r\nhi'],
  'head': ['HTTP/1.1 200 OK\r\nContent-Length: 5\r\n', '\r\nhello'],
  'length': ['HTTP/1.1 200 OK\r\nContent-Length: 2000\r\n\r\n' + 'a'.repeat(1000), 'b'.repeat(1000)],
  'error': ['HTTP/1.1 404 Not Found\r\nContent-Length: 2000\r\n\r\n' + 'a'.repeat(1000), 'b'.repeat(1000)],
  'error-unframed': ['HTTP/1.1 500 Failed\r\nConnection: close\r\n\r\n' + 'a'.repeat(1000), 'b'.repeat(1000)],
  'redirect': ['HTTP/1.1 301 Moved\r\nLocation: /medium.bin\r\nContent-Length: 2000\r\n\r\n' + 'a'.repeat(1000),
    'b'.repeat(1000)],
};

const [folder, portFile] = process.argv.slice(2);
const server = http.createServer((request, response) => {
  if (request.url === '/silent') return;
  if (request.url === '/stalled-body' || request.url === '/stalled-body/chunked') {
    const socket = request.socket;
    const chunked = request.url.endsWith('/chunked');
    socket.write(chunked
      ? 'HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3e8\r\n' + 'a'.repeat(1000) + '\r\n'
      : 'HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n' + 'a'.repeat(1000));
    const last = chunked ? '3e8\r\n' + 'b'.repeat(1000) + '\r\n0\r\n\r\n' : 'b'.repeat(1000);
    const rest = setTimeout(() => socket.destroyed || socket.end(last), 35000);
    socket.on('close', () => clearTimeout(rest));
    return;
  }
  const words = request.url.split('/');
  if (words[1] === 'status') {
    const body = `body of ${words[2]}`;
    return request.socket.end(`HTTP/1.1 ${words[2]} Status\r\nLocation: /medium.bin\r\n` +
      `Content-Length: ${body.length}\r\n\r\n${body}`);
  }
  if (words[1] === 'stall' && stalled[words[2]]) {
    const socket = request.socket;
    const [first, rest] = stalled[words[2]];
    socket.write(first);
    const later = setTimeout(() => socket.destroyed || socket.end(rest), 35000);
    socket.on('close', () => clearTimeout(later));
    return;
  }
  if (words[1] === 'raw') return request.socket.end(raw[words[2]] || 'HTTP/1.1 404 Not Found\r\n\r\n');
  if (words[1] === 'redirect' && words[3] !== '0') {
    response.writeHead(Number(words[2]), { 'Location': `../${Number(words[3]) - 1}/${words[4]}`, 'Content-Length': 0 });
    return response.end();
  }
  if (words[1] === 'redirect-to') {
    const query = request.url.indexOf('?');
    const headers = { 'Content-Length': 5 };
    if (query >= 0 && query + 1 < request.url.length) headers['Location'] = decodeURIComponent(request.url.slice(query + 1));
    response.writeHead(Number(words[2].split('?')[0]), headers);
    return response.end('moved');
  }
  if (words[1] === 'redirect-body') {
    const size = Number(words[2]);
    response.writeHead(301, { 'Location': `/${words[3]}`, 'Content-Length': size });
    return response.end(Buffer.alloc(size, 'r'));
  }
  if (words[1] === 'redirect-host') {
    response.writeHead(301, { 'Location': `http://${request.headers.host}/${words[2]}`, 'Content-Length': 0 });
    return response.end();
  }
  // URL cases: GET /?QUERY and GET /echo/ANYTHING answer 200 with the
  // request target, as it arrived, as the body. GET /location/ANYTHING?LOCATION
  // answers 302 with the Location LOCATION, each %XX of it one byte, written
  // as those bytes (and with an empty LOCATION echoes the target too).
  if (request.url.startsWith('/?') || words[1] === 'echo' ||
      (words[1] === 'location' && /\?$/.test(request.url))) {
    response.writeHead(200, { 'Content-Length': Buffer.byteLength(request.url) });
    return response.end(request.url);
  }
  if (words[1] === 'location' && request.url.includes('?')) {
    const location = request.url.slice(request.url.indexOf('?') + 1)
      .replace(/%([0-9A-Fa-f]{2})/g, (_, hex) => String.fromCharCode(parseInt(hex, 16)));
    return request.socket.end(Buffer.from(`HTTP/1.1 302 Found\r\nLocation: ${location}\r\nContent-Length: 0\r\n\r\n`, 'latin1'));
  }
  const file = path.join(folder, path.basename(decodeURIComponent(request.url)));
  fs.readFile(file, (error, data) => {
    if (error) {
      response.writeHead(404, { 'Content-Type': 'text/plain' });
      response.end('not found\n');
      return;
    }
    if (request.url.startsWith('/pieces/')) {
      response.socket.setNoDelay(true);
      const headers = { 'Content-Type': 'application/octet-stream' };
      if (!request.url.startsWith('/pieces/chunked/')) headers['Content-Length'] = data.length;
      response.writeHead(200, headers);
      const piece = 1460;
      const next = (at) => {
        if (at >= data.length) return response.end();
        response.write(data.subarray(at, at + piece), () => next(at + piece));
      };
      next(0);
      return;
    }
    if (words[1] === 'redirect') {
      response.writeHead(200, { 'Content-Length': data.length });
      return response.end(data);
    }
    if (request.url.startsWith('/truncated/')) {
      response.writeHead(200, { 'Content-Length': data.length });
      response.write(data.subarray(0, data.length >> 1), () => response.socket.destroy());
      return;
    }
    response.writeHead(200, { 'Content-Type': 'application/octet-stream' });
    for (let at = 0; at < data.length; at += 1000) response.write(data.subarray(at, at + 1000));
    response.end();
  });
});
server.listen(0, '127.0.0.1', () => fs.writeFileSync(portFile, String(server.address().port)));
