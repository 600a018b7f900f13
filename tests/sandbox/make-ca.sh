#!/bin/bash
# Makes a test CA and a server certificate signed by it, for the local web application.
#   make-ca.sh DIR
# Writes DIR/ca.pem, DIR/ca.key, DIR/server.pem, DIR/server.key. The server certificate names
# localhost, 127.0.0.1 and zovk.test (reach the last through libcurl's CURLOPT_RESOLVE).
# Also writes DIR/other-ca.pem: a second CA that signed nothing here, for "unknown CA" tests.
set -euo pipefail
dir=${1:?usage: make-ca.sh DIR}
mkdir -p "$dir"
cd "$dir"
umask 077

ec=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
openssl req -x509 "${ec[@]}" -keyout ca.key -out ca.pem -days 30 -sha256 \
  -subj "/CN=zovk4 test CA" \
  -addext "basicConstraints=critical,CA:TRUE" \
  -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
openssl req -x509 "${ec[@]}" -keyout other-ca.key -out other-ca.pem -days 30 -sha256 \
  -subj "/CN=zovk4 other test CA" \
  -addext "basicConstraints=critical,CA:TRUE" 2>/dev/null

openssl req -new "${ec[@]}" -keyout server.key -out server.csr -subj "/CN=localhost" 2>/dev/null
cat > server.ext <<'EXT'
basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectAltName=DNS:localhost,IP:127.0.0.1,DNS:zovk.test
EXT
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem \
  -days 30 -sha256 -extfile server.ext 2>/dev/null
rm -f server.csr server.ext ca.srl
chmod 644 ca.pem other-ca.pem server.pem
