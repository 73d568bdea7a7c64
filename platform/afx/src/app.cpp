/*
 * Runs the program's single application object: its constructor registers it globally, and
 * AfxWinMain hands it the command line, runs InitInstance, then either the message loop or
 * ExitInstance, and finally tears down the main window and document templates. Arguments pass
 * through ParseCommandLine into CCommandLineInfo, and ProcessShellCommand acts on the resulting
 * shell command. Profile values live in a registry store under "Software\<key>\<app>\<section>".
 * They are read and written directly, or, between BeginProfileBatch and CommitProfileBatch, queued
 * in a batch and read from a snapshot loaded once. Automation locks are counted, and dropping the
 * last one closes the main window unless a person has taken control.
 */
#include "platform/afx/app.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "platform/afx/automation.h"
#include "platform/ascii.h"
#include "platform/file_io.h"
#include "platform/format.h"
#include "platform/log_line.h"
#include "platform/program_path.h"
#include "platform/shell.h"
#include "platform/ui/clock.h"

namespace afx {

namespace {
// Set by the CWinApp constructor and cleared by its destructor; every Afx function below falls
// back to a neutral answer while it is null.
CWinApp* gApp = nullptr;
}  // namespace

CWinApp* AfxGetApp() { return gApp; }

CWnd* AfxGetMainWnd() { return gApp ? gApp->m_pMainWnd : nullptr; }

int AfxMessageBox(const std::string& text, unsigned flags) {
  plat::Application* loop = plat::Application::Current();
  // Without a running loop no box can be shown, so SafeBoxAnswer turns the flags into an answer
  // instead.
  if (!loop) return plat::SafeBoxAnswer(flags);
  // The box belongs to the main window when there is one and takes the application name as its
  // title, or an empty title when no application object exists.
  return loop->MessageBox(AfxGetMainWnd(), text, gApp ? gApp->AppName() : std::string(), flags);
}

// ---------------------------------------------------------------- command line
void CCommandLineInfo::ParseParam(const std::string& param, BOOL flag, BOOL) {
  // A switch arrives here with its prefix already removed and is matched without regard to case;
  // an unknown switch is dropped without a trace.
  if (flag) {
    if (plat::SameText(param, "Embedding")) {
      // An embedded or automated start shows no splash.
      m_bRunEmbedded = TRUE;
      m_bShowSplash = FALSE;
    } else if (plat::SameText(param, "Automation")) {
      m_bRunAutomated = TRUE;
      m_bShowSplash = FALSE;
    } else if (plat::SameText(param, "Unregister") || plat::SameText(param, "Unregserver")) {
      // Both spellings unregister, whatever the order of arguments: a file name read later does
      // not change this command, and one read earlier is overridden by it.
      m_nShellCommand = AppUnregister;
    }
    return;
  }
  // Only the first non-switch argument becomes the file name; later ones are ignored.
  if (m_strFileName.empty()) {
    m_strFileName = param;
    // Only the default FileNew becomes FileOpen, so "/Unregserver x.doc" still unregisters.
    if (m_nShellCommand == FileNew) m_nShellCommand = FileOpen;
  }
}

// ---------------------------------------------------------------- the application
CWinApp::CWinApp(std::string appName) : appName_(std::move(appName)) {
  // A second object would silently take over gApp, so the program stops here instead.
  if (gApp) {
    std::fprintf(stderr, "afx: a second application object was created\n");
    std::abort();
  }
  gApp = this;
  // The window thread waits for another program's lock on the store on the
  // program's clock, and never longer than the store allows.
  previousLockWait_ = plat::GetRegistryLockWait();
  // The copy keeps the store's own limits and replaces only how a wait sleeps.
  plat::RegistryLockWait wait = previousLockWait_;
  wait.sleep = [](std::uint32_t ms) { plat::Sleep(ms); };
  plat::SetRegistryLockWait(std::move(wait));
}

// Runs even when AfxWinMain already tore things down; both steps then have nothing left to do.
CWinApp::~CWinApp() {
  if (m_pMainWnd) m_pMainWnd->DestroyWindow();
  DeleteDocTemplates();
  // Restores the waiting as it was before this object existed.
  plat::SetRegistryLockWait(previousLockWait_);
  gApp = nullptr;
}

const MessageMap* CWinApp::GetMessageMap() const {
  // Built once; commands it does not map fall through to CCmdTarget's map.
  static const MessageMap map{CCmdTarget::GetMessageMap(), {OnCommand(ID_APP_EXIT, &CWinApp::OnAppExit)}};
  return &map;
}

// With no loop running, this goes straight to ExitInstance.
int CWinApp::Run() {
  if (plat::Application* loop = plat::Application::Current()) {
    // The loop ends as soon as the main window is gone, including at once when none was ever set;
    // while it exists, each pass gives it an idle update.
    loop->RunLoopUntil([this] {
      if (m_pMainWnd) OnIdle(0);
      return m_pMainWnd == nullptr;
    });
  }
  return ExitInstance();
}

BOOL CWinApp::OnIdle(long) {
  // Only a frame window has command UI to refresh; Run ignores the result.
  if (auto* frame = dynamic_cast<CFrameWnd*>(m_pMainWnd)) frame->OnIdleUpdateCmdUI();
  return FALSE;
}

int CWinApp::ExitInstance() {
  COleObjectFactory::RevokeAll();
  return 0;
}

// Walks from the target window up through its parents, so keys aimed at a control reach its
// dialog; windows that are not CWnd are passed over, and the first CWnd that takes the message
// ends the walk.
BOOL CWinApp::PreTranslateMessage(MSG* msg) {
  for (plat::Window* w = msg ? msg->hwnd : nullptr; w; w = w->GetParent()) {
    if (auto* wnd = dynamic_cast<CWnd*>(w); wnd && wnd->PreTranslateMessage(msg)) return TRUE;
  }
  return FALSE;
}

void CWinApp::ParseCommandLine(CCommandLineInfo& info) const {
  // Starts at 1 to skip the program path in args_[0].
  for (std::size_t i = 1; i < args_.size(); ++i) {
    const std::string& arg = args_[i];
    // "-" always starts a switch; "/" only when no other "/" follows, so
    // that "/Automation" is a switch and "/home/x/trace.log" a file.
    const bool flag = !arg.empty() && (arg[0] == '-' || (arg[0] == '/' && arg.find('/', 1) == std::string::npos));
    // The last argument says whether this is the final one; CCommandLineInfo::ParseParam here does
    // not use it.
    info.ParseParam(flag ? arg.substr(1) : arg, flag ? TRUE : FALSE, i + 1 == args_.size() ? TRUE : FALSE);
  }
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& info) {
  switch (info.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
      // A new document counts as a successful start only if it produced a main window.
      OnFileNew();
      return m_pMainWnd ? TRUE : FALSE;
    case CCommandLineInfo::FileOpen:
      return OpenDocumentFile(info.m_strFileName) ? TRUE : FALSE;
    case CCommandLineInfo::AppUnregister: {
      // FALSE removes the registrations of every factory.
      const BOOL removed = COleObjectFactory::UpdateRegistryAll(FALSE);
      // An embedded start stays silent; otherwise the person is told the outcome.
      if (!info.m_bRunEmbedded) {
        if (removed) {
          AfxMessageBox(plat::Format("%s wurde aus der Registrierung entfernt.", appName_),
                        plat::MB_OK | plat::MB_ICONINFORMATION);
        } else {
          AfxMessageBox(plat::Format("%s konnte nicht aus der Registrierung entfernt werden.", appName_),
                        plat::MB_OK | plat::MB_ICONEXCLAMATION);
        }
      }
      return FALSE;  // unregistering ends the start
    }
    default:
      // Other commands let the start go on.
      return TRUE;
  }
}

// ---------------------------------------------------------------- profile
std::string CWinApp::ProfileKey(const std::string& section) const {
  // For example, key "Key", application "App" and section "Settings" give
  // "Software\Key\App\Settings".
  return "Software\\" + registryKey_ + "\\" + appName_ + "\\" + section;
}

const plat::RegistryData* CWinApp::BatchData() const {
  // Outside a batch this returns null, and readers go to the store itself.
  if (!batch_) return nullptr;
  // The snapshot is loaded at most once per batch, on the first read. A failed load keeps its
  // error for ProfileBatchReadError and leaves the snapshot as loaded, so reads fall back to their
  // defaults. The snapshot never holds the batch's own pending writes, so a value written in a
  // batch reads back as the stored one until commit.
  if (!batchData_) {
    batchData_.emplace();
    batchReadError_ = plat::Registry().Load(*batchData_);
  }
  return &*batchData_;
}

std::optional<plat::RegistryValue> CWinApp::ReadProfileValue(const std::string& section,
                                                             const std::string& entry) const {
  if (const plat::RegistryData* data = BatchData()) {
    const plat::RegistryValue* found = data->Find(ProfileKey(section), entry);
    if (!found) return std::nullopt;
    return *found;
  }
  plat::RegistryValue value;
  // A nonzero result, whether not found or failed, means no value.
  if (plat::Registry().ReadValue(ProfileKey(section), entry, value) != 0) return std::nullopt;
  return value;
}

UINT CWinApp::GetProfileInt(const std::string& section, const std::string& entry, int defaultValue) const {
  // Without a registry key the profile is off, and every read returns its default.
  if (registryKey_.empty()) return static_cast<UINT>(defaultValue);
  const std::optional<plat::RegistryValue> v = ReadProfileValue(section, entry);
  // A value of another kind also gives the default. A default of -1 comes back as 4294967295.
  return v && v->kind == plat::RegistryValue::Kind::kInteger ? v->integer : static_cast<UINT>(defaultValue);
}

std::string CWinApp::GetProfileString(const std::string& section, const std::string& entry,
                                      const std::string& defaultValue) const {
  if (registryKey_.empty()) return defaultValue;
  std::optional<plat::RegistryValue> v = ReadProfileValue(section, entry);
  return v && v->kind == plat::RegistryValue::Kind::kString ? std::move(v->text) : defaultValue;
}

BOOL CWinApp::WriteProfileInt(const std::string& section, const std::string& entry, int value) {
  if (registryKey_.empty()) return FALSE;
  // Negative values are stored as their 32-bit pattern: -1 becomes 0xFFFFFFFF, and GetProfileInt
  // returns that same UINT.
  const auto bits = static_cast<std::uint32_t>(value);
  // Inside a batch a write is only queued and always reports success; a failure surfaces in
  // CommitProfileBatch.
  if (batch_) {
    batch_->WriteInteger(ProfileKey(section), entry, bits);
    return TRUE;
  }
  return plat::Registry().WriteInteger(ProfileKey(section), entry, bits) == 0 ? TRUE : FALSE;
}

BOOL CWinApp::WriteProfileString(const std::string& section, const std::string& entry, const std::string& value) {
  if (registryKey_.empty()) return FALSE;
  if (batch_) {
    batch_->WriteString(ProfileKey(section), entry, value);
    return TRUE;
  }
  return plat::Registry().WriteString(ProfileKey(section), entry, value) == 0 ? TRUE : FALSE;
}

void CWinApp::BeginProfileBatch() {
  // Starting a batch drops any uncommitted writes and any snapshot from an earlier one.
  batch_.emplace();
  batchData_.reset();
  batchReadError_ = 0;
}

int CWinApp::ProfileBatchReadError() const {
  // Forces the snapshot to load, so that its error is known.
  BatchData();
  return batchReadError_;
}

BOOL CWinApp::CommitProfileBatch() {
  if (!batch_) return FALSE;
  // The batch is taken out before applying it, so the application leaves batch mode whatever Apply
  // returns; failed writes are not kept for another try.
  plat::RegistryBatch batch = std::move(*batch_);
  batch_.reset();
  batchData_.reset();
  // An empty batch never touches the store.
  if (batch.Empty()) return TRUE;
  plat::Registry store;
  if (const int error = store.Apply(batch); error != 0) {
    // Nothing of the store is lost; what this run changed is, and the person
    // is told where to look.
    plat::WriteLogLine(appName_ + ": the settings were not saved to " + store.FilePath() + ": " + plat::ErrorText(error));
    return FALSE;
  }
  return TRUE;
}

// ---------------------------------------------------------------- documents
void CWinApp::AddDocTemplate(CDocTemplate* tmpl) {
  // A null template is ignored.
  if (tmpl) templates_.emplace_back(tmpl);
}

CDocument* CWinApp::OpenDocumentFile(const std::string& path) {
  // Only the first template opens files.
  CDocTemplate* tmpl = FirstDocTemplate();
  return tmpl ? tmpl->OpenDocumentFile(path) : nullptr;
}

void CWinApp::CloseAllDocuments() {
  for (auto& t : templates_) t->CloseAllDocuments();
}

void CWinApp::DeleteDocTemplates() {
  while (!templates_.empty()) templates_.pop_back();
}

void CWinApp::OnFileNew() {
  // An empty path asks the template for a new document.
  if (CDocTemplate* tmpl = FirstDocTemplate()) tmpl->OpenDocumentFile({});
}

void CWinApp::OnFileOpen() {
  plat::Application* loop = plat::Application::Current();
  if (!loop) return;
  plat::FileDialogRequest request;
  request.kind = plat::FileDialogKind::Open;
  request.title = "\xc3\x96" "ffnen";
  request.filter = kAllFilesFilter;
  request.options = plat::TOpenOptions(plat::ofFileMustExist) | plat::ofPathMustExist | plat::ofHideReadOnly;
  // A cancelled dialog opens nothing.
  if (std::optional<std::string> path = loop->RunFileDialog(request)) OpenDocumentFile(*path);
}

void CWinApp::OnAppExit() {
  // Sent, not posted, so the main window handles the close before this returns, just as when a
  // person closes it.
  if (m_pMainWnd) m_pMainWnd->SendMessage(WM_CLOSE);
}

std::string CWinApp::GetHelpFolder() const {
  // Without a set folder this is help/<application name> under the program's directory.
  return helpFolder_.empty() ? plat::ProgramDirectory() + "help/" + appName_ : helpFolder_;
}

std::string CWinApp::HelpTopicPath(std::uintptr_t topic) const {
  // Topic 42 gives "<folder>/42.html".
  return GetHelpFolder() + "/" + std::to_string(topic) + ".html";
}

void CWinApp::WinHelp(std::uintptr_t data, UINT cmd) {
  // Only HELP_CONTEXT requests are handled; all others are ignored.
  if (cmd != HELP_CONTEXT) return;
  const std::string page = HelpTopicPath(data);
  struct stat st {};
  // A missing path, or one that is not a regular file, makes the box say where the page is
  // expected.
  if (::stat(page.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    AfxMessageBox(plat::Format("Zu diesem Thema (%d) ist keine Hilfe installiert.\n\nDie Hilfeseite wird hier erwartet:\n%s",
                               static_cast<int>(data), page),
                  plat::MB_OK | plat::MB_ICONINFORMATION);
    return;
  }
  // A result of 32 or less counts as failure.
  if (plat::OpenAddress(page) <= 32) {
    AfxMessageBox(plat::Format("Die Hilfeseite\n%s\nkann nicht angezeigt werden: kein Programm zum Anzeigen gefunden.", page),
                  plat::MB_OK | plat::MB_ICONEXCLAMATION);
  }
}

// ---------------------------------------------------------------- start and end
int AfxWinMain(int argc, char** argv) {
  CWinApp* app = AfxGetApp();
  // Without an application object nothing runs.
  if (!app) return -1;
  std::vector<std::string> args;
  // Null entries in argv become empty strings.
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
  app->SetCommandLine(std::move(args));
  int code = 0;
  if (app->InitInstance()) {
    code = app->Run();
  } else {
    // A failed InitInstance still runs ExitInstance, so factories are revoked, and its code is
    // returned.
    code = app->ExitInstance();
  }
  // Windows and documents go while the window core still runs.
  if (app->m_pMainWnd) app->m_pMainWnd->DestroyWindow();
  app->DeleteDocTemplates();
  return code;
}

// ---------------------------------------------------------------- automation lifetime
BOOL AfxOleInit() { return TRUE; }

void AfxOleLockApp() {
  // Each lock adds one; a call made while no application object exists is lost.
  if (gApp) ++gApp->m_nObjectLocks;
}

void AfxOleUnlockApp() {
  // An unlock with no locks held does nothing, so the count never drops below zero.
  if (!gApp || gApp->m_nObjectLocks <= 0) return;
  // Only the last unlock closes the window, and only when no person has taken control. The close
  // is posted, so it runs after the current call returns.
  if (--gApp->m_nObjectLocks == 0 && !gApp->m_bUserCtrl && gApp->m_pMainWnd) {
    gApp->m_pMainWnd->PostMessage(WM_CLOSE);
  }
}

// Without an application object, exiting is always allowed.
BOOL AfxOleCanExitApp() { return !gApp || gApp->m_nObjectLocks == 0 ? TRUE : FALSE; }

// Without an application object, this reports that the user is in control.
BOOL AfxOleGetUserCtrl() { return gApp ? gApp->m_bUserCtrl : TRUE; }

void AfxOleSetUserCtrl(BOOL userCtrl) {
  if (gApp) gApp->m_bUserCtrl = userCtrl;
}

}  // namespace afx
