// Serves the files of a folder with chunked bodies, for the HTTP client's
// tests: GET /NAME answers the file NAME in pieces of 1,000 bytes, with no
// Content-Length, so Node frames the body in chunks. GET /truncated/NAME
// announces the file's length, sends half of it and breaks the connection.
// GET /silent is never answered.
//   node chunked_server.js FOLDER PORT_FILE
const fs = require('fs');
const http = require('http');
const path = require('path');

const [folder, portFile] = process.argv.slice(2);
const server = http.createServer((request, response) => {
  if (request.url === '/silent') return;
  const file = path.join(folder, path.basename(decodeURIComponent(request.url)));
  fs.readFile(file, (error, data) => {
    if (error) {
      response.writeHead(404, { 'Content-Type': 'text/plain' });
      response.end('not found\n');
      return;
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
