#include "platform/xml_config.h"

#include <fcntl.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/c_resource.h"
#include "platform/text.h"
#include "platform/unique_fd.h"

namespace zovk {

struct XmlConfig::Doc {
  CResource<xmlDoc, xmlFreeDoc> doc;
};

namespace {

// xmlFree is a pointer the library may change at run time, not a function.
void FreeXmlText(xmlChar* text) { xmlFree(text); }
using XmlText = CResource<xmlChar, FreeXmlText>;
using ParserContext = CResource<xmlParserCtxt, xmlFreeParserCtxt>;

const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

std::string Trimmed(const char* message) {
  std::string s = message ? message : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

std::string ErrnoText(int err) { return std::strerror(err); }

void CheckName(const std::string& name) {
  if (name.empty() || name.find('\0') != std::string::npos || xmlValidateName(X(name), 0) != 0) {
    throw XmlConfigError("Invalid setting name \"" + name + "\"");
  }
}

// XML 1.0 can carry neither bytes that are not UTF-8 nor most control characters; refusing them
// keeps the file readable afterwards.
void CheckValue(const std::string& name, const std::string& value) {
  // xmlCheckUTF8 passes code points past U+10FFFF, surrogates and overlong forms that the parser
  // then refuses; DecodeUtf8 changes exactly those. U+FFFE and U+FFFF are no XML characters.
  if (value.find('\0') != std::string::npos || DecodeUtf8(value) != value ||
      value.find("\xEF\xBF\xBE") != std::string::npos || value.find("\xEF\xBF\xBF") != std::string::npos) {
    throw XmlConfigError("The value of setting \"" + name + "\" is not valid UTF-8 text");
  }
  for (const char ch : value) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
      throw XmlConfigError("The value of setting \"" + name + "\" holds a control character");
    }
  }
}

void WriteAll(int fd, const char* data, size_t size, const std::string& path) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw XmlConfigError("Cannot write settings file \"" + path + "\": " + ErrnoText(errno));
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
}

// The file a store replaces: `path`, or when that is a symbolic link (a dotfile manager's), the
// file it leads to, so that the link stays and its target gets the new content.
std::string ReplacedFile(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<size_t>(n) >= target.size()) {
      throw XmlConfigError("Cannot follow the settings file link \"" + current + "\"");
    }
    target.resize(static_cast<size_t>(n));
    if (target.empty() || target[0] != '/') {
      const size_t slash = current.rfind('/');
      if (slash != std::string::npos) target = current.substr(0, slash + 1) + target;
    }
    current = target;
  }
  throw XmlConfigError("Cannot follow the settings file link \"" + path + "\": " + ErrnoText(ELOOP));
}

}  // namespace

XmlConfig::XmlConfig(std::string path) : path_(std::move(path)), doc_(std::make_unique<Doc>()) {
  // O_NONBLOCK: opening a FIFO put in the file's place must not wait for a writer.
  const UniqueFd fd(::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) {
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR) {  // no such file: an empty document
      doc_->doc.reset(xmlNewDoc(BAD_CAST "1.0"));
      xmlDocSetRootElement(doc_->doc.get(),
                           xmlNewDocNode(doc_->doc.get(), nullptr, BAD_CAST "CONFIG", nullptr));
      return;
    }
    throw XmlConfigError("Cannot open settings file \"" + path_ + "\": " + ErrnoText(err));
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    throw XmlConfigError("Cannot open settings file \"" + path_ + "\": not a regular file");
  }
  const ParserContext ctxt(xmlNewParserCtxt());
  if (ctxt != nullptr) {
    // No network, no entity expansion, no DTD loading; errors come back instead of being printed.
    doc_->doc.reset(xmlCtxtReadFd(ctxt.get(), fd.get(), path_.c_str(), nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  }
  if (doc_->doc == nullptr || xmlDocGetRootElement(doc_->doc.get()) == nullptr) {
    const xmlError* e = ctxt ? xmlCtxtGetLastError(ctxt.get()) : nullptr;
    std::string reason = e && e->message ? Trimmed(e->message) : "not a settings document";
    if (e && e->line > 0) reason += " (line " + std::to_string(e->line) + ")";
    throw XmlConfigError("Cannot read settings file \"" + path_ + "\": " + reason);
  }
}

XmlConfig::~XmlConfig() = default;

namespace {

// The attribute written on the element itself. xmlHasNsProp would also hand out a default
// declared in a DTD, which is no attribute node and must never reach xmlRemoveProp.
xmlAttrPtr OwnAttribute(xmlNodePtr element, const std::string& name) {
  for (xmlAttrPtr attr = element->properties; attr != nullptr; attr = attr->next) {
    if (attr->ns == nullptr && xmlStrEqual(attr->name, X(name))) return attr;
  }
  return nullptr;
}

}  // namespace

std::string XmlConfig::GetValue(const std::string& name) const {
  xmlNodePtr root = xmlDocGetRootElement(doc_->doc.get());
  xmlAttrPtr attr = OwnAttribute(root, name);
  if (attr == nullptr) return {};
  const XmlText value(xmlNodeListGetString(doc_->doc.get(), attr->children, 1));
  if (value == nullptr) return {};
  return reinterpret_cast<const char*>(value.get());
}

void XmlConfig::SetValue(const std::string& name, const std::string& value) {
  CheckName(name);
  xmlNodePtr root = xmlDocGetRootElement(doc_->doc.get());
  if (OwnAttribute(root, name) != nullptr && GetValue(name) == value) return;
  CheckValue(name, value);
  if (xmlSetNsProp(root, nullptr, X(name), X(value)) == nullptr) {
    throw XmlConfigError("Cannot set \"" + name + "\" in the settings document");
  }
  modified_ = true;
}

void XmlConfig::DeleteValue(const std::string& name) {
  xmlNodePtr root = xmlDocGetRootElement(doc_->doc.get());
  xmlAttrPtr attr = OwnAttribute(root, name);
  if (attr == nullptr) return;
  xmlRemoveProp(attr);
  modified_ = true;
}

void XmlConfig::Flush() {
  if (!modified_) return;
  xmlChar* raw_text = nullptr;
  int size = 0;
  xmlDocDumpMemoryEnc(doc_->doc.get(), &raw_text, &size, "UTF-8");
  const XmlText text(raw_text);
  if (text == nullptr || size <= 0) {
    throw XmlConfigError("Cannot write settings file \"" + path_ +
                         "\": the document could not be serialised");
  }
  const std::string target = ReplacedFile(path_);
  std::string temp = target + ".XXXXXX";
  UniqueFd fd(::mkostemp(temp.data(), O_CLOEXEC));  // 0600
  if (!fd.valid()) {
    const int err = errno;
    throw XmlConfigError("Cannot write settings file \"" + path_ + "\": " + ErrnoText(err));
  }
  try {
    WriteAll(fd.get(), reinterpret_cast<const char*>(text.get()), static_cast<size_t>(size), path_);
    if (::fsync(fd.get()) != 0)
      throw XmlConfigError("Cannot write settings file \"" + path_ + "\": " + ErrnoText(errno));
    if (::close(fd.release()) != 0) {
      throw XmlConfigError("Cannot write settings file \"" + path_ + "\": " + ErrnoText(errno));
    }
  } catch (...) {
    ::unlink(temp.c_str());
    throw;
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    throw XmlConfigError("Cannot replace settings file \"" + path_ + "\": " + ErrnoText(err));
  }
  modified_ = false;
}

}  // namespace zovk
