# Sourced by the test command: third-party HTTP servers on 127.0.0.1 for the
# HTTP client's tests, with the files they serve.
#   http_servers_start BUILD_DIR   nginx (static files) and a Node.js server
#                                  (chunked bodies); exports their ports
#   http_servers_stop              stops both
# The tests skip themselves when a server could not be started.

http_servers_start() {
  local base=$1/http-servers
  local root=$base/www
  mkdir -p "$root" "$base/nginx"
  # The files, made once: a large one for the downloader, a smaller one, one
  # for a sink and one of 520 MiB to be held whole.
  [[ -s $root/large.bin ]] || head -c $((100 * 1024 * 1024)) /dev/urandom >"$root/large.bin"
  [[ -s $root/medium.bin ]] || head -c $((3 * 1024 * 1024 + 123)) /dev/urandom >"$root/medium.bin"
  [[ -s $root/huge.bin ]] || head -c $((256 * 1024 * 1024)) /dev/urandom >"$root/huge.bin"
  [[ -s $root/body-520m.bin ]] || head -c $((520 * 1024 * 1024)) /dev/urandom >"$root/body-520m.bin"
  # A folder, which nginx redirects to its name with a slash.
  mkdir -p "$root/folder"
  echo "the folder's index" >"$root/folder/index.html"

  _vantle_nginx_pid= _vantle_node_pid=
  local port
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  local nginx=$(command -v nginx || echo /usr/sbin/nginx)
  if [[ -x $nginx ]]; then
    cat >"$base/nginx/nginx.conf" <<CONF
daemon off;
master_process off;
worker_processes 1;
pid $base/nginx/nginx.pid;
error_log $base/nginx/error.log;
events { worker_connections 64; }
http {
  access_log off;
  client_body_temp_path $base/nginx;
  proxy_temp_path $base/nginx;
  fastcgi_temp_path $base/nginx;
  uwsgi_temp_path $base/nginx;
  scgi_temp_path $base/nginx;
  server {
    listen 127.0.0.1:$port;
    root $root;
    # The same files with chunked bodies: the SSI filter drops the length.
    location /chunked/ {
      alias $root/;
      ssi on;
      ssi_types *;
    }
  }
}
CONF
    "$nginx" -c "$base/nginx/nginx.conf" -p "$base/nginx" 2>>"$base/nginx/error.log" &
    _vantle_nginx_pid=$!
    export VANTLE_NGINX_PORT=$port
  fi
  if command -v node >/dev/null; then
    rm -f "$base/node.port"
    node "$(dirname "${BASH_SOURCE[0]}")/chunked_server.js" "$root" "$base/node.port" &
    _vantle_node_pid=$!
    for _ in $(seq 50); do [[ -s $base/node.port ]] && break; sleep 0.1; done
    [[ -s $base/node.port ]] && export VANTLE_NODE_PORT=$(cat "$base/node.port")
  fi
  # Wine maps the Unix root to drive Z:.
  export VANTLE_HTTP_ROOT_UNIX=$root
  export VANTLE_HTTP_ROOT="Z:${root//\//\\}"
}

http_servers_stop() {
  local pid
  for pid in ${_vantle_nginx_pid:-} ${_vantle_node_pid:-}; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}
