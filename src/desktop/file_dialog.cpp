// SPDX-License-Identifier: MIT
#include "desktop/file_dialog.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "base/report.h"
#include "base/result.h"

// Shows an open-file dialog and returns the chosen path, or an empty string when nothing was
// chosen. GTK 3, loaded into this process on the first request, is tried first; if it cannot
// start, zenity and then kdialog are run as child processes whose standard output carries the
// path. A dialog the player cancels ends the search, and only a program that could not be run
// passes the request on. When no way is left, a line saying why goes to the report callback, or to
// ReportLine where none was given. Each request blocks its caller until the dialog is closed.
extern char** environ;

namespace lv {

// Turns each letter into a two-letter set and copies the rest, so "*.dat" becomes "*.[dD][aA][tT]"
// and a file named GAME.Dat matches too. Digits, dots and stars have equal lower and upper forms
// and stay as they are.
std::string CaseBlindPattern(const std::string& pattern) {
  std::string out;
  for (char c : pattern) {
    char lower = AsciiLower(c);
    char upper = AsciiUpper(c);
    if (lower != upper) {
      out += '[';
      out += lower;
      out += upper;
      out += ']';
    } else {
      out += c;
    }
  }
  return out;
}

namespace {

// A variable that is set but empty counts as no display. Nothing is connected to here, so true
// does not promise that a window can open.
bool HaveDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

// GTK 3, loaded at run time so that it is no build dependency.
class Gtk {
 public:
  // Fails when the library is missing or cannot start (no display); the
  // first try's answer holds from then on.
  Status Start() {
    if (!tried_) {
      tried_ = true;
      ok_ = Load();
    }
    if (ok_) return Ok();
    return ContentProblem(why_);
  }

  // The chosen path; empty when cancelled.
  std::string Open(const std::string& title, const std::string& filterName, const std::string& pattern,
                   const std::string& folder) {
    // The null parent leaves the dialog without an owner window, and the two null labels give
    // GTK's own button texts.
    void* dialog = file_chooser_native_new(title.c_str(), nullptr, kActionOpen, nullptr, nullptr);
    if (!dialog) return {};
    void* filter = file_filter_new();
    file_filter_set_name(filter, filterName.c_str());
    file_filter_add_pattern(filter, CaseBlindPattern(pattern).c_str());
    file_chooser_add_filter(dialog, filter);  // the chooser takes the filter
    // Without a folder GTK starts in "Recent", where no game is.
    if (!folder.empty() && file_chooser_set_current_folder) file_chooser_set_current_folder(dialog, folder.c_str());
    native_dialog_set_modal(dialog, 1);
    std::string path;
    // Runs GTK's main loop until the player answers; any response but accept leaves the path
    // empty.
    if (native_dialog_run(dialog) == kResponseAccept) {
      // Null when the choice has no local file name; the result is then the same as a cancel. The
      // string belongs to GLib, hence g_free once it is copied.
      char* name = file_chooser_get_filename(dialog);
      if (name) {
        path = name;
        g_free(name);
      }
    }
    native_dialog_destroy(dialog);
    // Destroying a native dialog does not release the reference its creation gave us, so both
    // calls are needed.
    object_unref(dialog);
    // Let GTK finish closing the dialog before SDL takes over again.
    while (events_pending()) main_iteration_do(0);
    return path;
  }

 private:
  static constexpr int kActionOpen = 0;        // GTK_FILE_CHOOSER_ACTION_OPEN
  static constexpr int kResponseAccept = -3;   // GTK_RESPONSE_ACCEPT

  // Looks up one function and stores it with its type. On failure why_ names it, and as Load's
  // chain stops at the first failure, that name is the one reported.
  template <typename F>
  bool Symbol(F& f, const char* name) {
    f = reinterpret_cast<F>(dlsym(lib_, name));
    if (!f) why_ = std::string("GTK 3 lacks ") + name;
    return f != nullptr;
  }

  bool Load() {
    // Tested before the library is loaded, so that the reason given is the display and not GTK.
    if (!HaveDisplay()) {
      why_ = "no display";
      return false;
    }
    // The handle is never closed: the function pointers below point into the library.
    lib_ = dlopen("libgtk-3.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!lib_) {
      why_ = "GTK 3 not installed";
      return false;
    }
    if (!Symbol(init_check, "gtk_init_check") || !Symbol(file_chooser_native_new, "gtk_file_chooser_native_new") ||
        !Symbol(file_filter_new, "gtk_file_filter_new") || !Symbol(file_filter_set_name, "gtk_file_filter_set_name") ||
        !Symbol(file_filter_add_pattern, "gtk_file_filter_add_pattern") ||
        !Symbol(file_chooser_add_filter, "gtk_file_chooser_add_filter") ||
        !Symbol(native_dialog_set_modal, "gtk_native_dialog_set_modal") ||
        !Symbol(native_dialog_run, "gtk_native_dialog_run") ||
        !Symbol(native_dialog_destroy, "gtk_native_dialog_destroy") ||
        !Symbol(file_chooser_get_filename, "gtk_file_chooser_get_filename") ||
        !Symbol(events_pending, "gtk_events_pending") || !Symbol(main_iteration_do, "gtk_main_iteration_do") ||
        !Symbol(g_free, "g_free") || !Symbol(object_unref, "g_object_unref"))
      return false;
    // Looked up without Symbol, because a null here must not fail the load; Open tests the pointer
    // before calling it.
    file_chooser_set_current_folder =
        reinterpret_cast<decltype(file_chooser_set_current_folder)>(dlsym(lib_, "gtk_file_chooser_set_current_folder"));
    // Without a settings daemon GTK warns about dconf on every start.
    setenv("GSETTINGS_BACKEND", "memory", 0);
    // Unlike gtk_init, gtk_init_check returns false when it cannot start instead of ending the
    // process.
    if (!init_check(nullptr, nullptr)) {
      why_ = "GTK 3 cannot start";
      return false;
    }
    return true;
  }

  bool tried_ = false, ok_ = false;
  std::string why_;
  void* lib_ = nullptr;
  // These are null until Load has succeeded, so Open may be called only after Start has returned
  // Ok.
  int (*init_check)(int*, char***) = nullptr;
  void* (*file_chooser_native_new)(const char*, void*, int, const char*, const char*) = nullptr;
  void* (*file_filter_new)() = nullptr;
  void (*file_filter_set_name)(void*, const char*) = nullptr;
  void (*file_filter_add_pattern)(void*, const char*) = nullptr;
  void (*file_chooser_add_filter)(void*, void*) = nullptr;
  void (*native_dialog_set_modal)(void*, int) = nullptr;
  int (*native_dialog_run)(void*) = nullptr;
  void (*native_dialog_destroy)(void*) = nullptr;
  char* (*file_chooser_get_filename)(void*) = nullptr;
  int (*file_chooser_set_current_folder)(void*, const char*) = nullptr;  // optional
  int (*events_pending)() = nullptr;
  int (*main_iteration_do)(int) = nullptr;
  void (*g_free)(void*) = nullptr;
  void (*object_unref)(void*) = nullptr;
};

// Missing and NotRunnable let OpenFile go on to the next program; Cancelled is an answer and ends
// the request.
enum class SpawnResult { Chosen, Cancelled, Missing, NotRunnable };

// Runs a dialog program directly (never through a shell) and reads the path
// it prints. Missing when the program is not installed; NotRunnable when it
// is there but may not be run (no execute permission).
SpawnResult RunDialogProgram(const std::vector<std::string>& args, std::string& path) {
  int fds[2];
  // Close-on-exec keeps both pipe ends out of the child, except for the copy that dup2 makes as
  // its standard output.
  if (pipe2(fds, O_CLOEXEC) != 0) return SpawnResult::Missing;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  // The dialog program's own chatter (GTK and dconf warnings) is not ours
  // to show: the player's stderr keeps only our lines.
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // Without a settings daemon GTK warns about dconf on every start.
  std::vector<std::string> env;
  // An inherited value is dropped, so the one added below is the only one. 18 is the length of
  // "GSETTINGS_BACKEND=".
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "GSETTINGS_BACKEND=", 18) != 0) env.emplace_back(*e);
  env.emplace_back("GSETTINGS_BACKEND=memory");
  std::vector<char*> envp;
  // Pointers are taken only once env is complete: a growing vector moves its strings and would
  // leave earlier pointers dangling.
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // Our copy of the write end must go before reading, or read would never see the end of the
  // output.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return rc == EACCES ? SpawnResult::NotRunnable : SpawnResult::Missing;
  }
  std::string out;
  char buf[4096];
  // Reads to the end before waiting, since a child blocked on a full pipe would never exit.
  for (;;) {
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // posix_spawnp reports a missing program as exit 127 of the child.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return SpawnResult::Missing;
  // A non-zero exit or death by a signal counts as a cancel, and path is left untouched.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return SpawnResult::Cancelled;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  path = out;
  return path.empty() ? SpawnResult::Cancelled : SpawnResult::Chosen;
}

class DesktopDialogs : public Dialogs {
 public:
  DesktopDialogs(std::function<void(const std::string&)> report, std::function<std::string()> startFolder)
      : report_(std::move(report)), startFolder_(std::move(startFolder)) {}
  std::string OpenFile(const std::string& title, const std::string& filterName, const std::string& pattern) override {
    // Asked anew at each request, so the folder can change between dialogs.
    const std::string folder = startFolder_ ? startFolder_() : std::string();
    const Status gtk = gtk_.Start();
    if (gtk) return gtk_.Open(title, filterName, pattern, folder);
    const std::string& why = gtk.problem().reason;
    if (!HaveDisplay()) return Cancel("no open-file dialog without a display");

    std::string path;
    const std::string blind = CaseBlindPattern(pattern);
    // Each argument reaches the program as it stands, so spaces or quotes in a title or folder
    // need no escaping.
    std::vector<std::string> zenity = {"zenity", "--file-selection", "--title=" + title,
                                       "--file-filter=" + filterName + " | " + blind};
    if (!folder.empty()) zenity.push_back("--filename=" + folder + "/");  // the slash: start inside it
    SpawnResult r = RunDialogProgram(zenity, path);
    // Kept apart because kdialog's result overwrites r, and the final message depends on what
    // happened to zenity.
    const bool zenityNotRunnable = r == SpawnResult::NotRunnable;
    if (r == SpawnResult::Missing || zenityNotRunnable) {
      // kdialog gets the pattern as given and in capitals: "*.dat" becomes "*.dat *.DAT", followed
      // by "|" and the filter's name.
      std::string upper;
      for (char c : pattern) upper += AsciiUpper(c);
      r = RunDialogProgram({"kdialog", "--title", title, "--getopenfilename", folder.empty() ? "." : folder,
                            pattern + " " + upper + "|" + filterName},
                           path);
    }
    if (r == SpawnResult::Missing || r == SpawnResult::NotRunnable)
      return Cancel(zenityNotRunnable
                        ? "no open-file dialog: zenity is installed but may not be run (permission denied), " +
                              why + ", and kdialog is not installed"
                        : "no open-file dialog: install zenity (or GTK 3, libgtk-3-0) to open games (" + why +
                              ", and neither zenity nor kdialog is installed)");
    return r == SpawnResult::Chosen ? path : std::string();
  }

 private:
  // Returns the empty path that also stands for a cancel, so the reported line is all that tells
  // the two apart.
  std::string Cancel(const std::string& line) {
    if (report_) report_(line);
    else ReportLine(line);
    return {};
  }
  std::function<void(const std::string&)> report_;
  std::function<std::string()> startFolder_;
  // Lives as long as this object, so GTK's first success or failure holds for all its later
  // requests.
  Gtk gtk_;
};

}  // namespace

// Both functions may be unset: lines then go to ReportLine, and the dialog gets no start folder.
std::unique_ptr<Dialogs> MakeDesktopDialogs(std::function<void(const std::string&)> report,
                                            std::function<std::string()> startFolder) {
  return std::make_unique<DesktopDialogs>(std::move(report), std::move(startFolder));
}

}  // namespace lv
