// The web version check's fetcher against a small HTTP server inside the test.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

#include <string>
#include <vector>

#include "http_server.h"
#include "lorvex/web_update_agent.h"
#include "platform/program_path.h"
#include "temp_dir.h"

namespace {

using test_support::HttpReply;
using test_support::HttpServer;
using test_support::ScopedEnv;

// No proxy of the machine's reaches the tests, except where a test sets one.
class NoProxy {
  // Each member clears one proxy variable in both spellings for the fixture's lifetime, so a
  // test's outcome does not depend on the machine's proxy settings; a test that wants a proxy sets
  // it in its own scope on top of this.
  ScopedEnv a{"http_proxy", nullptr}, b{"HTTP_PROXY", nullptr}, c{"https_proxy", nullptr},
      d{"HTTPS_PROXY", nullptr}, e{"all_proxy", nullptr}, f{"ALL_PROXY", nullptr}, g{"no_proxy", nullptr},
      h{"NO_PROXY", nullptr};
};

// Holds one server and one agent at a time; each Fetch or Make replaces both, so a test can run
// many cases in a loop without leaking servers.
class Agent : public ::testing::Test {
 protected:
  // An agent for the server's version file, recording the stages it reports.
  CWebUpdateAgent& Make(const std::string& url) {
    // A null module means the agent takes the viewer's own module, whose version the tests expect
    // to be 1.4.1.
    agent.emplace(url.c_str(), nullptr);
    // The callback appends each stage to the fixture's vector and returns true to let the transfer
    // go on; stages is not cleared here, so loops that compare stages clear it themselves.
    agent->SetProgressCallback(
        [](int stage, void* user) {
          static_cast<std::vector<int>*>(user)->push_back(stage);
          return true;
        },
        &stages);
    return *agent;
  }
  // Starts a server that gives one fixed reply, points a new agent at its version file path and
  // runs it once, checking Run's result against expectOk.
  CWebUpdateAgent& Fetch(HttpReply reply, bool expectOk = true) {
    server.emplace(std::move(reply));
    Make(server->Base() + kVersionFilePath);
    EXPECT_EQ(agent->Run(false), expectOk);
    return *agent;
  }
  // Copies the parsed fields out of the agent, so the result stays valid after the next Fetch
  // replaces the agent.
  WebVersionInfo Info() const {
    WebVersionInfo info;
    agent->GetVersionInfo(info);
    return info;
  }

  NoProxy noProxy;
  std::optional<HttpServer> server;
  std::optional<CWebUpdateAgent> agent;
  std::vector<int> stages;
};

// A well-formed version file with CRLF line ends; only VERSION varies, and the DATE and SIZE
// values reappear in the command's report text below.
std::string VersionFile(const std::string& version) {
  return "[VERSIONINFO]\r\nTITLE=Lorvex\r\nVERSION=" + version + "\r\nDATE=01.02.2027\r\nSIZE=1,2 MB\r\n";
}

// The expected numbers show the weights: the parts count 10000, 1000, 100, 10, 1, then 0, so
// "1.4.1" gives 10000 + 4000 + 100 = 14100 and "1.10" gives 10000 + 10 × 1000 = 20000. Negative
// parts wrap in the unsigned result, so "-1" becomes 2^32 − 10000.
TEST(VersionToNumber, PartsAreWeightedAndTheSumWraps) {
  CWebUpdateAgent agent("", nullptr);
  const struct {
    const char* text;
    std::uint32_t number;
  } cases[] = {
      {"1.4.1", 14100},
      {"1.4.2", 14200},
      {"1.10", 20000},
      {"1.4.1.0.0.9", 14100},  // the sixth part weighs nothing
      {"1..5", 15000},         // empty parts are skipped
      {"..1.5..", 15000},
      {"1.x", 10000},          // no digits: 0
      {" 1.+4.2b", 14200},     // blanks, a sign, trailing text
      {"-1", static_cast<std::uint32_t>(-10000)},
      {"99999999999", static_cast<std::uint32_t>(2147483647u * 10000u)},  // a long stops at its end
      {"", 0},
  };
  // The streamed text names the failing case, since EXPECT_EQ alone would show only the two
  // numbers.
  for (const auto& c : cases) EXPECT_EQ(agent.VersionToNumber(c.text, "."), c.number) << c.text;
  // Every character of the separator argument splits, so '-' and ',' both divide "1-4,1" into 1, 4
  // and 1.
  EXPECT_EQ(agent.VersionToNumber("1-4,1", "-,"), 14100u);
}

// A version is newer when its number exceeds that of 1.4.1, which is 14100. For example, "1..5"
// gives 15000 and is newer, while "-1" wraps to a large unsigned value and also counts as newer.
TEST_F(Agent, VersionsAreComparedWithTheViewersOwn) {
  const struct {
    std::string version;
    bool newer;
  } cases[] = {
      {"1.4.1", false}, {"1.4.2", true},  {"1.3.9", false}, {"1.10", true}, {"1.4.1.0.0.9", false},
      {"1..5", true},   {"1.x", false},   {"-1", true},     {"", false},
  };
  for (const auto& c : cases) {
    Fetch({200, VersionFile(c.version)});
    // The agent's own version comes from the viewer module, not from the fetched file, so it stays
    // 1.4.1 in every case.
    EXPECT_STREQ(agent->GetVersion(), "1.4.1");
    EXPECT_EQ(agent->IsNewVersionAvailable(), c.newer) << c.version;
    EXPECT_STREQ(Info().Version, c.version.c_str());
  }
}

TEST_F(Agent, TheFileIsReadAsAProfileFileInMemory) {
  // Other spellings, blanks, LF line ends, other sections, keys before the section.
  Fetch({200,
         "VERSION=9.9\n[Other]\nVERSION=8.8\n[versioninfo]\n  version =  1.4.2  \ninfo=\thttps://orrindale.example/lorvex\t\n"
         "Date=2027-01-02-and-far-too-long\nsize = 3 MB\ndownload=x\ndetails=d\ntitle=t\n"});
  const WebVersionInfo info = Info();
  EXPECT_STREQ(info.Version, "1.4.2");
  EXPECT_STREQ(info.Info, "https://orrindale.example/lorvex");
  // The Date field keeps 19 characters, "2027-01-02-and-far-", so its buffer holds 19 characters
  // plus the terminator, and longer values are cut rather than rejected.
  EXPECT_STREQ(info.Date, "2027-01-02-and-far-") << "cut to its buffer";
  EXPECT_STREQ(info.Size, "3 MB");
  EXPECT_STREQ(info.Download, "x");
  EXPECT_STREQ(info.Details, "d");
  EXPECT_STREQ(info.Title, "t");
  EXPECT_TRUE(agent->HasVersionInfo());
  // A successful run reports four stages, 0 through 3, in order.
  EXPECT_EQ(stages, (std::vector<int>{0, 1, 2, 3}));

  // The request: the fixed path, our user agent, a fresh copy.
  ASSERT_EQ(server->Requests().size(), 1u);
  const std::string request = server->Requests()[0];
  // rfind with position 0 only matches at the start, so this checks that the request line begins
  // the request.
  EXPECT_EQ(request.rfind("GET /versioninfo/lorvex.verinfo HTTP/1.1\r\n", 0), 0u) << request;
  // The user agent is built from a fixed prefix, the running program's name and the viewer's own
  // version.
  EXPECT_NE(request.find("\r\nUser-Agent: Orrindale WWW Update Agent 2.2.0.0 (" + plat::ProgramName() + " 1.4.1)\r\n"),
            std::string::npos)
      << request;
  EXPECT_NE(request.find("\r\nCache-Control: no-cache\r\n"), std::string::npos) << request;
  EXPECT_STREQ(agent->GetAgentString(),
               ("Orrindale WWW Update Agent 2.2.0.0 (" + plat::ProgramName() + " 1.4.1)").c_str());
}

// Only the first kVersionFileLimit bytes of the body are parsed, and only up to the first NUL.
TEST_F(Agent, OnlyTheFirstBytesBeforeANulCount) {
  const std::string section = VersionFile("1.4.2");
  // Empty: read, no version.
  Fetch({200, ""});
  EXPECT_TRUE(agent->HasVersionInfo());
  EXPECT_FALSE(agent->IsNewVersionAvailable());
  EXPECT_EQ(stages, (std::vector<int>{0, 1, 2, 3}));

  // The section after the limit reads as empty.
  Fetch({200, "; " + std::string(kVersionFileLimit, 'x') + "\r\n" + section});
  EXPECT_STREQ(Info().Version, "");
  EXPECT_FALSE(agent->IsNewVersionAvailable());

  // Exactly the limit, the last value ending on the last byte, no line end.
  std::string exact = "[VERSIONINFO]\r\n; ";
  // The padding is sized so that the whole text is exactly kVersionFileLimit bytes, with the 'p'
  // run making up whatever the fixed parts leave over.
  exact += std::string(kVersionFileLimit - exact.size() - std::string("\r\nVERSION=1.4.2").size(), 'p');
  exact += "\r\nVERSION=1.4.2";
  ASSERT_EQ(exact.size(), kVersionFileLimit);
  Fetch({200, exact});
  EXPECT_STREQ(Info().Version, "1.4.2");
  // One byte more: the value loses its last character.
  Fetch({200, exact + "7"});
  EXPECT_STREQ(Info().Version, "1.4.2");
  // Here the final "2" is replaced by "37": the "3" lands on the last byte inside the limit and
  // the "7" falls outside it, giving "1.4.3".
  Fetch({200, exact.substr(0, exact.size() - 1) + "37"});
  EXPECT_STREQ(Info().Version, "1.4.3");

  // Bytes after a NUL are not read.
  Fetch({200, std::string("[VERSIONINFO]\r\nVERSION=1.4.2\r\n\0INFO=http://x/\r\n", 45)});
  EXPECT_STREQ(Info().Version, "1.4.2");
  EXPECT_STREQ(Info().Info, "");
}

// The reply body is longer than the limit, and the server stops sending after stallAfter bytes
// without closing. Run must still succeed and report all four stages, so the agent cannot be
// waiting for the announced length once it holds the limit.
TEST_F(Agent, ReachingTheLimitEndsTheTransferWhateverTheServerDoesNext) {
  std::string exact = "[VERSIONINFO]\r\n; ";
  exact += std::string(kVersionFileLimit - exact.size() - std::string("\r\nVERSION=1.4.2").size(), 'p');
  exact += "\r\nVERSION=1.4.2";
  ASSERT_EQ(exact.size(), kVersionFileLimit);
  // The server announces a longer answer, sends so many bytes of it and
  // then stalls: the limit, the limit and more, and the limit in parts.
  const struct {
    std::size_t sent;
    std::size_t chunk;
  } cases[] = {{kVersionFileLimit, 0}, {kVersionFileLimit + 100, 0}, {kVersionFileLimit, 97}};
  for (const auto& c : cases) {
    HttpReply reply{200, exact + std::string(500, '9')};
    reply.stallAfter = c.sent;
    server.emplace(reply);
    // Make returns the agent, so the timeouts are set before Run; a run that waited for the
    // stalled remainder would end in a timeout instead of succeeding.
    Make(server->Base() + kVersionFilePath).SetTimeouts(5000, 10000);
    // Make does not reset the recorded stages, so each case clears them before it runs.
    stages.clear();
    EXPECT_TRUE(agent->Run(false)) << c.sent << " bytes sent; status " << agent->GetLastStatus();
    EXPECT_STREQ(Info().Version, "1.4.2") << c.sent;
    EXPECT_EQ(stages, (std::vector<int>{0, 1, 2, 3})) << c.sent;
  }
}

TEST_F(Agent, ABodyInManyPartsIsReadWholeUpToTheLimit) {
  // The body is about 6000 bytes of comment before the section, and the test expects that still to
  // be read, so the limit is above that size. The third reply field, 97, makes the agent assemble
  // the body from many reads.
  std::string body = "; " + std::string(6000, '-') + "\r\n" + VersionFile("1.5");
  Fetch({200, body, 97});
  EXPECT_STREQ(Info().Version, "1.5");
  EXPECT_STREQ(Info().Size, "1,2 MB");
  // Far longer than the limit, in parts: the first bytes are used.
  Fetch({200, VersionFile("1.6") + "; " + std::string(50000, '-') + "\r\n", 1000});
  EXPECT_STREQ(Info().Version, "1.6");
}

TEST_F(Agent, FailuresHaveTheirStatuses) {
  for (int status : {404, 500}) {
    stages.clear();
    // An HTTP error status fails Run with AgentOtherError even when the body holds a valid file;
    // only stages 0 and 1 are reported, and no version info is kept.
    Fetch({status, VersionFile("9.9")}, false);
    EXPECT_EQ(agent->GetLastStatus(), AgentOtherError) << status;
    EXPECT_FALSE(agent->HasVersionInfo());
    EXPECT_EQ(stages, (std::vector<int>{0, 1})) << status;
  }

  // Accepts and never answers: the total time runs out.
  HttpReply silent;
  silent.silent = true;
  server.emplace(silent);
  // The server accepts the connection but never answers, so the run ends with AgentTimeout rather
  // than waiting indefinitely.
  Make(server->Base() + kVersionFilePath).SetTimeouts(2000, 300);
  EXPECT_FALSE(agent->Run(false));
  EXPECT_EQ(agent->GetLastStatus(), AgentTimeout);

  // A port nobody listens on.
  int port = 0;
  {
    // The server binds a port and is destroyed at the end of the block, so the port is free again
    // and connecting to it is refused.
    HttpServer gone(HttpReply{});
    port = gone.Port();
  }
  Make("http://127.0.0.1:" + std::to_string(port) + kVersionFilePath);
  EXPECT_FALSE(agent->Run(false));
  EXPECT_EQ(agent->GetLastStatus(), AgentCannotConnect);

  const struct {
    const char* url;
    int status;
  } urls[] = {
      {"http://lorvex-update.invalid/versioninfo/lorvex.verinfo", AgentHostNotFound},
      {"http://[::1/versioninfo", AgentBadUrl},
      {"ftp://127.0.0.1/versioninfo/lorvex.verinfo", AgentBadUrl},
      {"file:///etc/passwd", AgentBadUrl},
  };
  for (const auto& u : urls) {
    Make(u.url).SetTimeouts(5000, 10000);
    EXPECT_FALSE(agent->Run(false)) << u.url;
    EXPECT_EQ(agent->GetLastStatus(), u.status) << u.url;
  }
}

TEST_F(Agent, TheProxyOfTheEnvironmentIsUsed) {
  server.emplace(HttpReply{200, VersionFile("1.4.2")});
  // The proxy variable points at the test server, so the unresolvable host is never looked up. The
  // request line then carries the absolute URL, as requests sent through an HTTP proxy do.
  ScopedEnv proxy("http_proxy", server->Base().c_str());
  Make("http://lorvex-update.invalid/versioninfo/lorvex.verinfo");
  ASSERT_TRUE(agent->Run(false));
  EXPECT_STREQ(Info().Version, "1.4.2");
  ASSERT_EQ(server->Requests().size(), 1u);
  EXPECT_EQ(server->Requests()[0].rfind("GET http://lorvex-update.invalid/versioninfo/lorvex.verinfo ", 0), 0u);
}

TEST_F(Agent, WithoutItsOwnVersionTheViewerAnnouncesNothing) {
  // A module without a version block: the own version stays empty.
  void* libc = ::dlopen("libc.so.6", RTLD_NOW);
  ASSERT_NE(libc, nullptr);
  server.emplace(HttpReply{200, VersionFile("9.9")});
  CWebUpdateAgent a((server->Base() + kVersionFilePath).c_str(), libc);
  EXPECT_STREQ(a.GetVersion(), "");
  ASSERT_TRUE(a.Run(false));
  // Even 9.9 is not reported as newer when the own version is empty.
  EXPECT_FALSE(a.IsNewVersionAvailable());
}

TEST(UpdateServer, TheEnvironmentNamesAnotherServer) {
  {
    ScopedEnv none(kUpdateServerVariable, nullptr);
    // Without the variable, the URL is the built-in server followed by the fixed file path.
    EXPECT_EQ(VersionFileUrl(), std::string(kUpdateServer) + "/versioninfo/lorvex.verinfo");
  }
  ScopedEnv mirror(kUpdateServerVariable, "http://mirror.example:8080/");
  // A trailing slash on the server given by the variable does not double the slash before the
  // path.
  EXPECT_EQ(VersionFileUrl(), "http://mirror.example:8080/versioninfo/lorvex.verinfo");
}

TEST(AgentTexts, SettersCopyBoundedTextsAndRefuseNull) {
  CWebUpdateAgent a("http://x/", nullptr);
  // A null URL is refused and the old URL is kept.
  EXPECT_FALSE(a.SetURL(nullptr));
  EXPECT_STREQ(a.GetURL(), "http://x/");
  // Long texts are accepted but cut: the URL to 2083 characters and the version to 299.
  EXPECT_TRUE(a.SetURL(std::string(5000, 'u').c_str()));
  EXPECT_EQ(std::string(a.GetURL()).size(), 2083u);
  EXPECT_TRUE(a.SetVersion(std::string(400, '1').c_str()));
  EXPECT_EQ(std::string(a.GetVersion()).size(), 299u);
  EXPECT_TRUE(a.SetAgentString("Mine"));
  EXPECT_STREQ(a.GetAgentString(), "Mine") << "set by hand, not built";
  // The step count is 3, which matches the progress range of 0 to 3 used by the progress window
  // test at the end.
  EXPECT_EQ(a.GetStepCount(), 3);
}

}  // namespace

// ---------------------------------------------------------------- the command
#include "lorvex/update_check.h"
#include "platform/afx/dialog.h"
#include "platform/ipc/socket_directory.h"
#include "platform/ipc/trace_sender.h"
#include "platform/shell.h"
#include "platform/ui/thread.h"
#include "process_support.h"
#include "viewer_fixture.h"

namespace {

// The progress dialog is found among the top-level windows by its class name; an empty result
// means no check is showing progress.
std::vector<plat::Window*> ProgressWindows() {
  std::vector<plat::Window*> found;
  for (plat::Window* w : plat::Application::Current()->TopLevelWindows()) {
    if (std::string(w->ClassName()) == "CDlgUpdateProgress") found.push_back(w);
  }
  return found;
}

class Check : public Viewer {
 protected:
  void SetUp() override { Start(); }
  void TearDown() override { End(); }
  // The server answers with this version file; the viewer asks it.
  void Serve(HttpReply reply) {
    server.emplace(std::move(reply));
    serverEnv.emplace(kUpdateServerVariable, server->Base().c_str());
  }
  // The box the check shows, which must find the progress window gone and
  // the hourglass still on.
  plat::testing::BoxExpectation& ExpectReport(const std::string& text, unsigned flags) {
    return ui.ExpectBox(text)
        .Caption("Checking web for new version...")
        .Flags(flags)
        .While([] {
          EXPECT_TRUE(ProgressWindows().empty());
          EXPECT_EQ(plat::Application::Current()->GetScreen()->Cursor, plat::crHourGlass);
        });
  }
  // After the command returns, the cursor must be back to the default, whatever the outcome of the
  // check.
  void Choose() {
    EXPECT_TRUE(afx::person::ChooseCommand(Frame(), ID_CHECK_VERSION));
    EXPECT_EQ(plat::Application::Current()->GetScreen()->Cursor, plat::crDefault);
  }

  NoProxy noProxy;
  std::optional<HttpServer> server;
  std::optional<ScopedEnv> serverEnv;
  std::vector<std::string> opened;
  // Addresses the command would open are recorded instead of started, and each is reported as
  // started.
  plat::ScopedAddressOpener opener{[this](const std::string& a) {
    opened.push_back(a);
    return plat::kShellStarted;
  }};
};

// The Version, Date and Size lines are taken from the file served by VersionFile("1.4.2").
const std::string kNewText =
    "A new version of Lorvex is available.\n\nDetails:\nVersion: \t1.4.2\nDate: \t01.02.2027\nSize: \t1,2 MB\n\n"
    "Would you like to go to the Orrindale website ?";

std::string FileWithInfo(const std::string& version, const std::string& info) {
  return VersionFile(version) + "INFO=" + info + "\r\n";
}

TEST_F(Check, TheCommandIsOnTheMenuAndEnabled) {
  EXPECT_TRUE(Frame()->UpdateCommandState(ID_CHECK_VERSION).enabled);
  EXPECT_EQ(Frame()->GetMenu().GetMenuState(ID_CHECK_VERSION) & (afx::MF_GRAYED | afx::MF_DISABLED), 0u);
}

TEST_F(Check, YesOnANewVersionOpensItsPageAndNoOpensNothing) {
  Serve({200, FileWithInfo("1.4.2", "https://orrindale.example/lorvex")});
  ExpectReport(kNewText, plat::MB_YESNO).Answer(plat::IDYES);
  Choose();
  EXPECT_EQ(opened, std::vector<std::string>{"https://orrindale.example/lorvex"});

  ExpectReport(kNewText, plat::MB_YESNO).Answer(plat::IDNO);
  Choose();
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_EQ(server->Requests().size(), 2u);
}

// Only http and https addresses are opened, with the scheme matched regardless of case; every
// other INFO value, including an empty one, is dropped silently after the user answers yes.
TEST_F(Check, AnInformationPageThatIsNoWebAddressIsNeverOpened) {
  for (const char* info : {"file:///etc/passwd", "/usr/bin/xterm", "-e sh", "javascript:alert(1)",
                           "mailto:a@b.example", "", "HTTP://ORRINDALE.EXAMPLE/"}) {
    Serve({200, FileWithInfo("1.4.2", info)});
    ExpectReport(kNewText, plat::MB_YESNO).Answer(plat::IDYES);
    Choose();
  }
  EXPECT_EQ(opened, std::vector<std::string>{"HTTP://ORRINDALE.EXAMPLE/"});
}

TEST_F(Check, NoNewerVersionAndFailuresHaveTheirBoxes) {
  // A version that is equal, older, unreadable or missing all produce the same box.
  for (const char* version : {"1.4.1", "1.3.9", "1.4.1.0.0.9", "1.x", ""}) {
    Serve({200, VersionFile(version)});
    ExpectReport("Sorry, no new version available.", plat::MB_OK);
    Choose();
  }
  Serve({200, ""});
  ExpectReport("Sorry, no new version available.", plat::MB_OK);
  Choose();
  const std::string failed =
      "An error occured while checking version or while attempting to go online. Please go online manually and try "
      "again.";
  // Error statuses get the error box, not the no-new-version box.
  for (int status : {404, 500}) {
    Serve({status, VersionFile("9.9")});
    ExpectReport(failed, plat::MB_OK);
    Choose();
  }
  EXPECT_TRUE(opened.empty());
}

TEST_F(Check, WithoutItsOwnVersionTheCheckFailsAndAsksNoServer) {
  Serve({200, VersionFile("9.9")});
  // Replacing the module handle with libc leaves the viewer without its own version. The test
  // expects the check to fail before any request, which the empty request list confirms.
  app->m_hInstance = ::dlopen("libc.so.6", RTLD_NOW);
  ASSERT_NE(app->m_hInstance, nullptr);
  ExpectReport("An error occured while checking version or while attempting to go online. Please go online manually "
               "and try again.",
               plat::MB_OK);
  Choose();
  EXPECT_TRUE(server->Requests().empty());
}

// While the server keeps the viewer waiting, the viewer files what a trace
// client sends, and a person's commands, keys, clicks and closes reach no
// window. The server answers only once the test has seen both, or after
// kPatience without them.
TEST_F(Check, WhileTheServerWaitsTracesAreFiledAndAPersonsInputReachesNoWindow) {
  // The traces are sent over the viewer's IPC socket while the check is waiting for the server.
  static constexpr int kRecords = 500;
  static constexpr auto kPatience = std::chrono::seconds(10);
  struct Seen {
    std::atomic<std::size_t> filed{0};
    std::atomic<bool> heldBack{false};
    std::atomic<bool> looked{false};
  };
  // The state is shared by pointer because the server thread and the window thread both reach it
  // through lambdas; the atomics keep their reads and writes well defined.
  auto seen = std::make_shared<Seen>();
  plat::Application* loop = &ui.App();
  const std::string socketPath = socketDir + "/" + plat::ipc::kSocketFileName;
  // The window thread's part, run when the loop serves posted calls.
  auto look = [this, seen] {
    seen->filed = app->TraceEntries.size();
    CLorvexView* view = View();
    const bool stopped = app->Stopped != 0;
    // The command chosen is the one that would flip Stopped from its current state, so any change
    // to Stopped shows that the command got through.
    const bool command = afx::person::ChooseCommand(Frame(), stopped ? ID_START_OUTPUT : ID_STOP_OUTPUT);
    const bool key = afx::person::PressKey(view, 'A', afx::FCONTROL);
    const std::string click = afx::person::Click(view);
    afx::person::Close(Frame());
    seen->heldBack = !command && !key && !click.empty() && Frame() && (app->Stopped != 0) == stopped &&
                     !ProgressWindows().empty();
    seen->looked = true;
  };
  HttpReply reply{200, VersionFile("1.4.1")};
  // This runs when the request arrives, and the server answers only after it returns. It keeps
  // posting look until one pass sees all 500 traces filed, or until kPatience runs out.
  reply.onRequest = [seen, loop, socketPath, look] {
    plat::ipc::TraceSender client(socketPath);
    for (int i = 0; i < kRecords; ++i) {
      client.Send(plat::ipc::TraceMessage::kString, 3, 0, "cli#~d#~t#~record " + std::to_string(i));
    }
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < end && !(seen->looked && seen->filed == kRecords)) {
      // looked is cleared before each post so that the inner wait stops only on the pass just
      // posted; poll with no descriptors is a 5 ms sleep.
      seen->looked = false;
      loop->Post(look);
      while (!seen->looked && std::chrono::steady_clock::now() < end) ::poll(nullptr, 0, 5);
    }
  };
  Serve(reply);
  ExpectReport("Sorry, no new version available.", plat::MB_OK);
  Choose();
  EXPECT_EQ(seen->filed.load(), static_cast<std::size_t>(kRecords)) << "traces filed while the server waited";
  EXPECT_TRUE(seen->heldBack) << "a person's input went through during the check";
  // Afterwards the person has the viewer again.
  EXPECT_TRUE(afx::person::ChooseCommand(Frame(), ID_STOP_OUTPUT));
  EXPECT_EQ(app->Stopped, 1);
}

// The loop turns while the server keeps the viewer waiting: a check asked
// for meanwhile (a posted command) starts no second one inside the first.
TEST_F(Check, ACheckAskedForWhileOneRunsStartsNoSecond) {
  auto asked = std::make_shared<std::atomic<bool>>(false);
  plat::Application* loop = &ui.App();
  HttpReply reply{200, VersionFile("1.4.1")};
  reply.onRequest = [this, loop, asked] {
    // The posted closure runs on the window thread and queues the command first and then the flag
    // setter, so the flag is set only after the command has been handled.
    loop->Post([this, asked] {
      Frame()->PostMessage(afx::WM_COMMAND, ID_CHECK_VERSION);
      // Runs after the posted command was handled.
      plat::Application::Current()->Post([asked] { *asked = true; });
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!*asked && std::chrono::steady_clock::now() < end) ::poll(nullptr, 0, 5);
  };
  Serve(reply);
  ExpectReport("Sorry, no new version available.", plat::MB_OK);
  Choose();
  EXPECT_TRUE(*asked) << "the loop did not turn during the check";
  // One request in total shows that the check asked for during the first one started no second
  // check.
  EXPECT_EQ(server->Requests().size(), 1u);
  EXPECT_TRUE(ProgressWindows().empty());
}

// The viewer ending during a check (its main window gone, as when its
// session ends) cuts the transfer short: no box is shown, nothing is left
// running.
TEST_F(Check, TheViewersEndDuringACheckCutsItShortWithoutABox) {
  HttpReply silent;
  silent.silent = true;
  plat::Application* loop = &ui.App();
  // The server never answers. The posted closure destroys the main window while the agent is still
  // waiting, and the command is then expected to return without showing any box.
  silent.onRequest = [this, loop] {
    loop->Post([this] {
      if (app->m_pMainWnd) app->m_pMainWnd->DestroyWindow();
    });
  };
  Serve(silent);
  EXPECT_TRUE(afx::person::ChooseCommand(Frame(), ID_CHECK_VERSION));
  EXPECT_EQ(app->m_pMainWnd, nullptr);
  EXPECT_TRUE(ProgressWindows().empty());
  EXPECT_EQ(plat::Application::Current()->GetScreen()->Cursor, plat::crDefault);
  // No worker thread is left running after the cut-short check.
  EXPECT_TRUE(plat::LiveWorkerThreads().empty());
}

// A viewer started for an automation client, checking for a new version.
class CheckForAClient : public Viewer {
 protected:
  void SetUp() override {
    // The viewer is started with -Automation, and its connection descriptor must exist before the
    // holder process can reach it.
    Start({"-Automation"});
    fd = afx::AutomationConnectionFd();
    ASSERT_GE(fd, 0);
    holder.emplace(std::vector<std::string>{AUTOMATION_HOLDER, "Lorvex.Document"}, true);
    // Reading the holder's line pumps the viewer's messages while it waits, since the holder's
    // call must be answered by this same thread. The line names the viewer's bus and the document
    // object.
    ASSERT_EQ(holder->ReadLine([this] { ui.App().ProcessMessages(); }, {fd}),
              afx::AutomationBusName() + " /Lorvex/Document");
  }
  void TearDown() override {
    // The holder is ended before the viewer, so its connection goes away while the viewer is still
    // running.
    holder.reset();
    End();
  }

  NoProxy noProxy;
  test_support::PrivateBus bus{dir.path()};
  int fd = -1;
  std::optional<test_support::Child> holder;
};

// While the server keeps the viewer waiting, another program's automation
// call is answered; the server answers only once that call has returned.
TEST_F(CheckForAClient, WhileTheServerWaitsAnAutomationCallIsAnswered) {
  struct Answer {
    std::mutex mutex;
    std::string text;
  };
  auto answer = std::make_shared<Answer>();
  const std::string busName = afx::AutomationBusName();
  HttpReply reply{200, VersionFile("1.4.1")};
  // This runs on the server thread before the answer is sent. The call's printed result is stored
  // under the mutex, because the test thread reads it after the command returns.
  reply.onRequest = [answer, busName] {
    const std::string text = test_support::GdbusCall(busName, "/Lorvex/Document", "Lorvex.Document.Trace",
                                                     {"3", "'script'", "'d'", "'t'", "'during the check'"});
    std::lock_guard<std::mutex> lock(answer->mutex);
    answer->text = text;
  };
  HttpServer server(reply);
  ScopedEnv serverEnv(kUpdateServerVariable, server.Base().c_str());
  ui.ExpectBox("Sorry, no new version available.");
  EXPECT_TRUE(afx::person::ChooseCommand(Frame(), ID_CHECK_VERSION));
  {
    std::lock_guard<std::mutex> lock(answer->mutex);
    // "(true,)" is gdbus's printing of a one-element tuple holding true, so the call returned
    // while the check was still waiting.
    EXPECT_EQ(answer->text, "(true,)") << "the call went unanswered during the check";
  }
  ASSERT_FALSE(app->TraceEntries.size() == 0);
  EXPECT_EQ(app->TraceEntries.back()->GetText(), "during the check");
}

TEST_F(Check, TheProgressWindowShowsEachStage) {
  CDlgUpdateProgress dlg(Frame());
  ASSERT_TRUE(dlg.Create(IDD_UPDATE_PROGRESS, Frame()));
  EXPECT_EQ(dlg.GetWindowText(), "Checking WWW for new version");
  EXPECT_EQ(dlg.GetDlgItemText(IDC_UPDATE_STATUS), "") << "the template's \"Static\" gives way";
  // The range of 0 to 3 with a step of 1 matches the agent's step count, so each stage below 3
  // moves the bar by one.
  dlg.m_ctlProgress.SetRange32(0, 3);
  dlg.m_ctlProgress.SetStep(1);
  const char* texts[] = {"Connecting...", "Initiating...", "Retrieving data from server...", "Analyzing data..."};
  for (int stage = 0; stage < 4; ++stage) {
    EXPECT_TRUE(CDlgUpdateProgress::OnAgentProgress(stage, &dlg));
    EXPECT_EQ(dlg.GetDlgItemText(IDC_UPDATE_STATUS), texts[stage]);
    if (stage < 3) {
      EXPECT_EQ(dlg.m_ctlProgress.GetPos(), stage + 1);
    }
  }
  // A stage past the last one keeps the last text, and a null dialog pointer is accepted and still
  // returns true.
  EXPECT_TRUE(CDlgUpdateProgress::OnAgentProgress(7, &dlg));
  EXPECT_EQ(dlg.GetDlgItemText(IDC_UPDATE_STATUS), "Analyzing data...");
  EXPECT_TRUE(CDlgUpdateProgress::OnAgentProgress(1, nullptr));
  dlg.DestroyWindow();
}

}  // namespace
