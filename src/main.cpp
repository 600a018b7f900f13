/*
 * Builds the platform objects (window, printer, HTTP, sockets, processes, pictures and job files)
 * and passes them to ProgramMain with the arguments after the program name. ProgramMain's result
 * is the exit code.
 */
#include <string>
#include <vector>

#include "entry/program_main.h"
#include "platform/cups_printer.h"
#include "platform/curl_http_client.h"
#include "platform/job_files.h"
#include "platform/lazy_gtk_ui.h"
#include "platform/lazy_picture_loader.h"
#include "platform/posix_process.h"
#include "platform/posix_tcp_socket.h"

int main(int argc, char** argv) {
  zovk::RunState run;
  zovk::JobFiles files;
  zovk::LazyGtkUi ui(run);
  // Documents are drawn into job files of the run, within its budget.
  zovk::CupsPrinter printer([&files](const std::string& name) {
    // Each document takes one file from the run's job files before its path is handed to the
    // printer.
    files.TakeFiles(1);
    return files.PathOf(name);
  });
  zovk::CurlHttpClientFactory http;
  zovk::PosixTcpSocketFactory sockets;
  zovk::PosixProcessRunner processes;
  zovk::LazyPictureLoader pictures;
  const zovk::Platform platform{ui, printer, http, sockets, processes, run, pictures, files};
  return zovk::ProgramMain(platform, std::vector<std::string>(argv + 1, argv + argc));
}
