/*
 * Runs the recording web application as a child process and drives it over its "control" listener
 * with libcurl. The constructor has to finish first: it makes the CA, starts webapp.py and reads
 * the "name port" pairs from the ports file, and Port, Url and Control all look up ports in that
 * list. Answers go out as JSON built by AnswerJson and JsonString. Recorded requests and
 * connections come back as line records; ParseRecords splits them, and Requests and Connections
 * map them onto fields by key.
 */
#include "support/web_app.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/base64.h"
#include "platform/posix_process.h"
#include "support/base64_decode.h"

namespace zovk::testing {

namespace {

// Converts through unsigned char because std::tolower on a negative char is undefined; this is
// only used to match header names case-insensitively.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        if (c < 0x20 || c >= 0x7f) {
          static const char* hex = "0123456789abcdef";
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// This is the libcurl write callback. It appends size*n bytes to the std::string given as
// CURLOPT_WRITEDATA and returns that count; returning less would make curl abort the transfer.
size_t Collect(char* data, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

// "key b64 [b64]" lines, "end" after each record.
using Record = std::vector<std::pair<std::string, std::vector<std::optional<std::string>>>>;

// A line with a key but no values yields one null value, so values.front() in the callers always
// exists. Lines after the last "end" are dropped, because only "end" pushes a record.
std::vector<Record> ParseRecords(const std::string& text) {
  std::vector<Record> records;
  Record current;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line == "end") {
      records.push_back(std::move(current));
      current.clear();
      continue;
    }
    std::istringstream fields(line);
    std::string key;
    fields >> key;
    std::vector<std::optional<std::string>> values;
    std::string value;
    while (fields >> value) values.emplace_back(DecodeBase64(value));
    if (values.empty()) values.emplace_back(std::nullopt);  // "key " alone: no value (null)
    current.emplace_back(key, std::move(values));
  }
  return records;
}

// Text maps null to an empty string. Number maps null or empty to 0; any other text goes to
// std::stoi, which throws if it is not numeric.
std::string Text(const std::optional<std::string>& v) { return v.value_or(""); }
int Number(const std::optional<std::string>& v) { return v && !v->empty() ? std::stoi(*v) : 0; }

}  // namespace

// Compares lower-cased names, so asking for "content-type" finds "Content-Type". The first match
// in received order wins.
std::optional<std::string> RecordedRequest::Header(const std::string& name) const {
  for (const auto& [k, v] : headers) {
    if (Lower(k) == Lower(name)) return v;
  }
  return std::nullopt;
}

// Counts every case-insensitive match, so a request carrying Cookie twice gives 2.
int RecordedRequest::HeaderCount(const std::string& name) const {
  int n = 0;
  for (const auto& [k, v] : headers) n += Lower(k) == Lower(name) ? 1 : 0;
  return n;
}

// Status, headers and the body key are always written; every other field is written only when it
// differs from its default. When body_file is set, body is not sent at all. drop_after is written
// for any value of 0 or more, so 0 sends the head and then closes.
std::string AnswerJson(const WebAnswer& a) {
  std::ostringstream j;
  j << "{\"status\":" << a.status << ",\"headers\":[";
  for (size_t i = 0; i < a.headers.size(); ++i) {
    j << (i ? "," : "") << "[" << JsonString(a.headers[i].first) << "," << JsonString(a.headers[i].second)
      << "]";
  }
  j << "]";
  if (!a.body_file.empty()) {
    j << ",\"body_file\":" << JsonString(a.body_file);
  } else {
    j << ",\"body_b64\":\"" << EncodeBase64(a.body) << "\"";
  }
  if (a.gzip) j << ",\"gzip\":true";
  if (!a.location.empty()) j << ",\"location\":" << JsonString(a.location);
  if (a.delay_ms > 0) j << ",\"delay_ms\":" << a.delay_ms;
  if (a.silent) j << ",\"silent\":true";
  if (a.interim) j << ",\"interim\":true";
  if (a.drop_after >= 0) j << ",\"drop_after\":" << a.drop_after;
  if (a.trickle_ms > 0) j << ",\"trickle_ms\":" << a.trickle_ms;
  if (a.trickle_bytes > 0) j << ",\"trickle_bytes\":" << a.trickle_bytes;
  if (a.chunked) j << ",\"chunked\":true";
  if (a.close) j << ",\"close\":true";
  j << "}";
  return j.str();
}

// The CA has to exist before webapp.py starts, because the script is given server.pem and
// server.key from CaDir. The ports file is the start signal: if it has not appeared after
// kPatienceMs, the process is stopped and its log becomes the exception text.
WebApp::WebApp() {
  PosixProcessRunner runner;
  if (runner.Run({"bash", SandboxScript("make-ca.sh"), CaDir()}) != 0) {
    throw std::runtime_error("make-ca.sh failed (is openssl installed?)");
  }
  const std::string ports_file = Dir() + "/ports";
  process_.Start({Python3(), SandboxScript("webapp.py"), "--ports-file", ports_file, "--cert",
                  CaDir() + "/server.pem", "--key", CaDir() + "/server.key"},
                 Dir() + "/webapp.log");
  if (!WaitForFile(ports_file, process_, kPatienceMs)) {
    process_.Stop();
    throw std::runtime_error("webapp.py did not start: " + ReadFileText(Dir() + "/webapp.log"));
  }
  // Reads whitespace-separated name and port pairs until one fails to parse, keeping them in file
  // order.
  std::istringstream lines(ReadFileText(ports_file));
  std::string name;
  int port = 0;
  while (lines >> name >> port) ports_.emplace_back(name, port);
}

WebApp::~WebApp() { process_.Stop(); }

int WebApp::Port(const std::string& listener) const {
  for (const auto& [name, port] : ports_) {
    if (name == listener) return port;
  }
  throw std::invalid_argument("no listener " + listener);
}

std::string WebApp::Url(const std::string& listener, const std::string& path, const std::string& host) const {
  const bool plain = listener == "http" || listener == "mute";
  return std::string(plain ? "http" : "https") + "://" + host + ":" + std::to_string(Port(listener)) + path;
}

std::string WebApp::Control(const std::string& method, const std::string& path,
                            const std::string& body) const {
  // The unique_ptr frees the handle on every path out, including the throw below.
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> h(curl_easy_init(), &curl_easy_cleanup);
  if (!h) throw std::runtime_error("curl_easy_init failed");
  const std::string url = "http://127.0.0.1:" + std::to_string(Port("control")) + path;
  std::string answer;
  curl_easy_setopt(h.get(), CURLOPT_URL, url.c_str());
  // The empty proxy setting turns off any proxy taken from the environment, so control requests go
  // straight to loopback.
  curl_easy_setopt(h.get(), CURLOPT_PROXY, "");
  curl_easy_setopt(h.get(), CURLOPT_TIMEOUT_MS, 10000L);
  curl_easy_setopt(h.get(), CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(h.get(), CURLOPT_WRITEDATA, &answer);
  // Any method other than "POST" is sent as a GET. The body size is given explicitly, so the body
  // is not cut at a NUL byte.
  if (method == "POST") {
    curl_easy_setopt(h.get(), CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(h.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  }
  const CURLcode rc = curl_easy_perform(h.get());
  long status = 0;
  curl_easy_getinfo(h.get(), CURLINFO_RESPONSE_CODE, &status);
  // A transport error and a non-200 status both throw. Status stays 0 when no response arrived,
  // and any answer text received is included in the message.
  if (rc != CURLE_OK || status != 200) {
    throw std::runtime_error("web app control " + path + " failed: " + curl_easy_strerror(rc) + " " + answer);
  }
  return answer;
}

void WebApp::SetAnswer(const std::string& path, const WebAnswer& answer) { SetAnswers(path, {answer}); }

// An empty vector sends an empty answers array.
void WebApp::SetAnswers(const std::string& path, const std::vector<WebAnswer>& answers) {
  std::string json = "{\"path\":" + JsonString(path) + ",\"answers\":[";
  for (size_t i = 0; i < answers.size(); ++i) json += (i ? "," : "") + AnswerJson(answers[i]);
  Control("POST", "/answer", json + "]}");
}

void WebApp::Reset() { Control("POST", "/reset"); }

// Only the first value of a key is used, except for "header" lines, which need exactly two values:
// the name and the value. Unknown keys are ignored, and any field missing from a record keeps its
// default.
std::vector<RecordedRequest> WebApp::Requests() const {
  std::vector<RecordedRequest> out;
  for (const auto& record : ParseRecords(Control("GET", "/requests"))) {
    RecordedRequest r;
    for (const auto& [key, values] : record) {
      const auto& v = values.front();
      if (key == "id")
        r.id = Number(v);
      else if (key == "connection")
        r.connection = Number(v);
      else if (key == "listener")
        r.listener = Text(v);
      else if (key == "sni")
        r.sni = v;
      else if (key == "tls_version")
        r.tls_version = v;
      else if (key == "method")
        r.method = Text(v);
      else if (key == "target")
        r.target = Text(v);
      else if (key == "version")
        r.version = Text(v);
      else if (key == "head")
        r.head = Text(v);
      else if (key == "body")
        r.body = Text(v);
      else if (key == "header" && values.size() == 2)
        r.headers.emplace_back(Text(v), Text(values[1]));
    }
    out.push_back(std::move(r));
  }
  return out;
}

// Each poll is a full control request, made every 10 ms. A timeout of zero or less means a single
// fetch. If fewer than count connections are recorded by the deadline, it returns what it has and
// does not throw.
std::vector<TlsConnection> WebApp::WaitForConnections(size_t count, int timeout_ms) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  auto connections = Connections();
  while (connections.size() < count && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    connections = Connections();
  }
  return connections;
}

// A hello_sni value is kept only when it is non-empty. Every other optional field keeps null when
// its value is null.
std::vector<TlsConnection> WebApp::Connections() const {
  std::vector<TlsConnection> out;
  for (const auto& record : ParseRecords(Control("GET", "/connections"))) {
    TlsConnection c;
    bool has_versions = false;
    std::string versions;
    for (const auto& [key, values] : record) {
      const auto& v = values.front();
      if (key == "id")
        c.id = Number(v);
      else if (key == "listener")
        c.listener = Text(v);
      else if (key == "tls")
        c.tls = Text(v) == "1";
      else if (key == "hello_seen")
        c.hello_seen = Text(v) == "1";
      else if (key == "hello_legacy")
        c.hello_legacy = Text(v);
      else if (key == "hello_has_versions")
        has_versions = Text(v) == "1";
      else if (key == "hello_versions")
        versions = Text(v);
      else if (key == "hello_sni" && v && !v->empty())
        c.hello_sni = v;
      else if (key == "version")
        c.version = v;
      else if (key == "error")
        c.error = v;
    }
    // hello_versions is set only when the flag was "1". With the flag set and an empty list text,
    // the result is an empty vector, which is distinct from nullopt.
    if (has_versions) {
      std::vector<std::string> list;
      std::istringstream items(versions);
      std::string item;
      while (std::getline(items, item, ',')) list.push_back(item);
      c.hello_versions = list;
    }
    out.push_back(std::move(c));
  }
  return out;
}

}  // namespace zovk::testing
