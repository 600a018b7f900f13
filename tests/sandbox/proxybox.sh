#!/bin/bash
# Runs tinyproxy with BasicAuth on 127.0.0.1 in the foreground, for the tests.
#   proxybox.sh DIR USER PASSWORD
# Writes DIR/tinyproxy.conf, picks a free port and writes it to DIR/port, then becomes
# tinyproxy (same pid: stop it with kill). Log: DIR/tinyproxy.log.
set -euo pipefail
dir=${1:?usage: proxybox.sh DIR USER PASSWORD}
user=${2:?usage: proxybox.sh DIR USER PASSWORD}
pass=${3:?usage: proxybox.sh DIR USER PASSWORD}
mkdir -p "$dir"
tinyproxy=$(command -v tinyproxy || echo /usr/bin/tinyproxy)
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat > "$dir/tinyproxy.conf" <<CONF
Port $port
Listen 127.0.0.1
Timeout 60
LogFile "$dir/tinyproxy.log"
LogLevel Info
PidFile "$dir/tinyproxy.pid"
MaxClients 50
Allow 127.0.0.1
BasicAuth $user $pass
CONF
echo "$port" > "$dir/port.tmp"
mv "$dir/port.tmp" "$dir/port"
exec "$tinyproxy" -d -c "$dir/tinyproxy.conf"
