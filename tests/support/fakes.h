#pragma once

// Recording fakes of the platform seams, for unit tests of logic.

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "entry/main_window.h"
#include "platform/http_client.h"
#include "platform/printer.h"
#include "platform/process.h"
#include "platform/run_state.h"
#include "platform/tcp_socket.h"
#include "platform/ui.h"

namespace zovk::testing {

// Records every window in order; print dialog answers are scripted.
class FakeUi : public Ui {
 public:
  struct Message {
    std::string caption;
    std::string text;
    MessageKind kind;
  };
  explicit FakeUi(const RunState& run) : run_(run) {}

  void MessageBox(const std::string& caption, const std::string& text, MessageKind kind) override {
    messages.push_back({caption, text, kind});
    events.push_back("message:" + text);
    if (on_window) on_window();
  }
  void ShowErrorReportWindow(const std::string& report_text) override {
    reports.push_back(report_text);
    // Records whether the window would have waited for the user.
    events.push_back(run_.Terminating() ? "report(closed at once)" : "report");
    if (on_window) on_window();
    if (throw_on_report) throw std::runtime_error(*throw_on_report);
  }
  std::optional<PrintDialogChoice> ShowPrintDialog() override {
    ++print_dialogs;
    events.push_back("print-dialog");
    if (run_.Terminating() || dialog_answers.empty()) return std::nullopt;
    auto answer = dialog_answers.front();
    dialog_answers.pop_front();
    return answer;
  }

  // The texts of the message boxes, in order.
  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (const auto& m : messages) t.push_back(m.text);
    return t;
  }

  std::vector<Message> messages;
  std::vector<std::string> reports;
  std::vector<std::string> events;
  int print_dialogs = 0;
  std::deque<std::optional<PrintDialogChoice>> dialog_answers;
  std::optional<std::string> throw_on_report;
  // Called as each message box or error report opens, to look at other fakes at that moment.
  std::function<void()> on_window;

 private:
  const RunState& run_;
};

// Canvas with plain metrics: a byte is 10 units wide, every text 50 high. Records what it draws.
class FakeCanvas : public Canvas {
 public:
  explicit FakeCanvas(std::vector<std::string>& events) : events_(events) {}
  void SetFont(const CanvasFont& font) override {
    font_ = font;
    events_.push_back("Font " + font.name + " " + std::to_string(font.size) + (font.bold ? " b" : "") +
                      (font.italic ? " i" : "") + (font.underline ? " u" : "") +
                      (font.strike_out ? " s" : "") + " #" + std::to_string(font.color));
  }
  const CanvasFont& Font() const override { return font_; }
  int TextWidth(std::string_view text) override { return static_cast<int>(text.size()) * 10; }
  int TextHeight(std::string_view) override { return 50; }
  void TextOut(int x, int y, std::string_view text) override {
    events_.push_back("Text " + std::to_string(x) + "," + std::to_string(y) + " " + std::string(text));
  }
  void StretchDraw(int left, int top, int right, int bottom, const Picture& picture) override {
    events_.push_back("Stretch " + std::to_string(left) + "," + std::to_string(top) + "," +
                      std::to_string(right) + "," + std::to_string(bottom) + " " +
                      std::to_string(picture.Width()) + "x" + std::to_string(picture.Height()));
  }

 private:
  std::vector<std::string>& events_;
  CanvasFont font_;
};

class FakePicture : public Picture {
 public:
  FakePicture(int w, int h) : w_(w), h_(h) {}
  int Width() const override { return w_; }
  int Height() const override { return h_; }

 private:
  int w_;
  int h_;
};

// Pictures by path: sizes scripted in `sizes`; any other path raises like an unreadable file.
// `bytes` keeps the views given, valid as long as the caller's bytes are.
class FakePictureLoader : public PictureLoader {
 public:
  std::unique_ptr<Picture> LoadPicture(const std::string& path, std::string_view given) override {
    loads.push_back(path);
    bytes.push_back(given);
    const auto it = sizes.find(path);
    if (it == sizes.end()) throw PrinterError("Failed to load image \u201c" + path + "\u201d");
    return std::make_unique<FakePicture>(it->second.first, it->second.second);
  }
  std::map<std::string, std::pair<int, int>> sizes;
  std::vector<std::string> loads;
  std::vector<std::string_view> bytes;
};

// The printer object as a recorder: selections, settings and document events in one log.
class FakePrinter : public Printer {
 public:
  explicit FakePrinter(std::vector<std::string> names = {}) : names_(std::move(names)) {}

  const std::vector<std::string>& Printers() override {
    ++list_reads;
    if (fail_list) throw PrinterError(*fail_list);
    return names_;
  }
  int PrinterIndex() override { return index_; }
  void SetPrinterIndex(int index) override {
    if (index < -1 || index >= static_cast<int>(names_.size())) throw PrinterError("Printer index not valid");
    index_ = (index == -1 && !names_.empty()) ? 0 : index;
    selections.push_back(index);
  }
  std::string PrinterName() override {
    return (index_ >= 0 && index_ < static_cast<int>(names_.size())) ? names_[static_cast<size_t>(index_)]
                                                                     : std::string();
  }
  int Copies() override { return copies_; }
  void SetCopies(int copies) override {
    copies_ = copies;
    events.push_back("Copies " + std::to_string(copies));
  }
  int XDPI() override { return xdpi; }
  int YDPI() override { return ydpi; }

  std::vector<std::string> PaperNames() override {
    ++paper_list_reads;
    return papers;
  }
  void SetPaperName(const std::string& name) override {
    if (refuse_paper || std::find(papers.begin(), papers.end(), name) == papers.end()) {
      throw PrinterError("Paper \"" + name + "\" is not supported");
    }
    paper = name;
    events.push_back("Paper " + name);
  }
  void SetBinName(const std::string& name) override { events.push_back("Bin " + name); }
  Orientation GetOrientation() override { return orientation; }
  void SetOrientation(Orientation o) override {
    orientation = o;
    events.push_back(o == Orientation::kLandscape ? "Landscape" : "Portrait");
  }
  void SetTitle(const std::string& title) override { events.push_back("Title " + title); }

  void BeginDoc() override {
    if (printing_) throw PrinterError("A document is already in progress");
    printing_ = true;
    canvas_ = std::make_unique<FakeCanvas>(events);
    events.push_back("BeginDoc");
  }
  void NewPage() override { events.push_back("NewPage"); }
  void EndDoc() override {
    if (!printing_) throw PrinterError("No document in progress");
    printing_ = false;
    canvas_.reset();
    if (fail_end_doc) throw PrinterError(*fail_end_doc);
    events.push_back("EndDoc");
  }
  void Abort() override {
    printing_ = false;
    canvas_.reset();
    events.push_back("Abort");
  }
  bool Printing() override { return printing_; }
  int PageWidth() override { return orientation == Orientation::kLandscape ? page_height : page_width; }
  int PageHeight() override { return orientation == Orientation::kLandscape ? page_width : page_height; }
  Canvas& GetCanvas() override {
    if (!canvas_) throw PrinterError("No document in progress");
    return *canvas_;
  }

  std::vector<int> selections;  // every SetPrinterIndex argument
  std::optional<std::string> fail_list;
  int list_reads = 0;  // calls of Printers()
  int xdpi = 600;
  int ydpi = 600;

  std::vector<std::string> events;  // settings and document events, in order
  std::vector<std::string> papers;  // what PaperNames() answers
  int paper_list_reads = 0;
  bool refuse_paper = false;  // SetPaperName raises for every name
  std::string paper;
  Orientation orientation = Orientation::kPortrait;
  int page_width = 4800;  // portrait, device units
  int page_height = 6400;
  std::optional<std::string> fail_end_doc;

 private:
  std::vector<std::string> names_;
  int index_ = -1;
  int copies_ = 1;
  bool printing_ = false;
  std::unique_ptr<FakeCanvas> canvas_;
};

// Records argument vectors; answers with scripted results and outputs keyed by the joined argv.
class FakeProcessRunner : public ProcessRunner {
 public:
  int Run(const std::vector<std::string>& argv) override {
    runs.push_back(argv);
    if (on_run) on_run(argv);
    if (!run_results.empty()) {
      const int result = run_results.front();
      run_results.pop_front();
      return result;
    }
    return run_result;
  }
  // Recorded and scripted like Run; a non-zero status comes with run_error_text.
  CommandResult RunCommand(const std::vector<std::string>& argv) override {
    const int status = Run(argv);
    return {status, status == 0 ? std::string() : run_error_text};
  }
  // Recorded and scripted like RunCommand, and also kept in offline_runs.
  CommandResult RunOffline(const std::vector<std::string>& argv) override {
    offline_runs.push_back(argv);
    return RunCommand(argv);
  }
  std::vector<std::string> ReadToolOutput(const std::vector<std::string>& argv) override {
    runs.push_back(argv);
    const std::string key = Join(argv);
    if (unstartable.count(argv.empty() ? "" : argv[0]))
      throw ProcessError("Failed to execute \"" + argv[0] + "\"");
    auto it = outputs.find(key);
    return it == outputs.end() ? std::vector<std::string>{} : it->second;
  }
  static std::string Join(const std::vector<std::string>& argv) {
    std::string s;
    for (const auto& a : argv) s += (s.empty() ? "" : "\x1f") + a;
    return s;
  }

  std::vector<std::vector<std::string>> runs;
  std::vector<std::vector<std::string>> offline_runs;
  int run_result = 0;
  std::deque<int> run_results;  // per Run call, in order; run_result once used up
  std::string run_error_text;   // RunCommand's error text for a non-zero status
  // Called as each Run starts, to act like the program (write its output file, ...).
  std::function<void(const std::vector<std::string>&)> on_run;
  std::map<std::string, std::vector<std::string>> outputs;  // key: Join(argv)
  std::map<std::string, bool> unstartable;                  // program names that cannot be started
};

// Connections are scripted per address: a connect result, or a SocketError to raise (on connect,
// or on send, like a printer that stops taking data), once `after` connections to it went well.
class FakeTcpSocketFactory : public TcpSocketFactory {
 public:
  struct Connection {
    std::string address;
    int port = 0;
    int timeout_ms = 0;
    int connect_result = 0;
    std::vector<std::string> sent;
    bool closed = false;
    bool forced = false;
  };
  struct Script {
    int connect_result = 0;
    std::optional<SocketError> raise = std::nullopt;
    std::optional<std::string> raise_other = std::nullopt;  // a std::runtime_error instead
    std::optional<SocketError> raise_on_send = std::nullopt;
    int after = 0;
  };

  std::unique_ptr<TcpSocket> Create() override;

  std::map<std::string, Script> scripts;  // by address; default: connects
  std::vector<Connection> connections;
  int created = 0;
  int destroyed = 0;
};

// A scripted HTTP exchange. Every client the factory makes shares one script and one log.
class FakeHttp : public HttpClientFactory {
 public:
  struct Answer {
    int status = 200;
    std::string body;
    std::vector<std::string> headers;
    std::optional<std::string> raise;  // HttpError message instead of an answer, after `body`
  };
  struct Call {
    std::string method;  // "GET" or "POST"
    std::string url;
    std::vector<std::pair<std::string, std::string>> fields;
    unsigned versions = 0;
    std::string server_name;
    bool server_name_set = false;
    int timeout_ms = 0;
    std::string user_agent;
    bool compression = false;
    std::string proxy_host;
    int proxy_port = 0;
    std::string proxy_user;
    std::string proxy_password;
    ProxyAuth proxy_auth = ProxyAuth::kNone;
    HttpClient::ServerNameRule server_name_rule{};
  };

  std::unique_ptr<HttpClient> Create() override;

  std::deque<Answer> answers;  // consumed one per call; when empty, `fallback` answers
  Answer fallback{200, "", {}, std::nullopt};
  std::vector<Call> calls;
  int clients_created = 0;
  int clients_closed = 0;
  int clients_destroyed = 0;
  std::optional<std::string> fail_create;  // Create raises this
};

// A TfrmMain wired to fakes, for tests of one subsystem's logic.
struct FakePlatform {
  RunState run;
  FakeUi ui{run};
  FakePrinter printer;
  FakeHttp http;
  FakeTcpSocketFactory sockets;
  FakeProcessRunner processes;
  FakePictureLoader pictures;
  JobFiles files;  // in the temporary directory as the first write finds it
  Platform platform() { return Platform{ui, printer, http, sockets, processes, run, pictures, files}; }
};

}  // namespace zovk::testing
