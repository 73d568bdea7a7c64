// Filing traces: the list, the channel files and the saved list; the
// viewer's commands and its splash window.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <set>

#include "lorvex/dlg_info.h"
#include "platform/shell.h"
#include "store_helpers.h"
#include "viewer_fixture.h"

namespace {

using test_support::ReadFile;

// The four column flags in the order StoreColumnFlags takes them; 1 shows a column and 0 leaves it
// out. The cases switch them off by position, so {0, 1, 1, 1} drops the process column.
struct Flags {
  int name = 1, datum = 1, uhrzeit = 1, ausgabewert = 1;
};

// One row of the table: the channel settings and the trace to send, then what the kept list, the
// list view and the channel's file must show afterwards.
struct TraceCase {
  const char* what;
  // Copied into the app's Stopped before the trace is sent.
  int stopped;
  // In the table these values act as bits. 1 keeps the trace for the window, 4 files it, and 5
  // does both. 2 is named printer only and neither keeps nor files here, and 0 does nothing.
  std::uint32_t medium;  // of the channel the record lands on
  // Copied into the channel's Visible; 0 keeps the trace but gives it no row.
  int visible;
  std::int32_t id;       // as sent
  Flags flags;
  bool kept;                       // a kept entry (on the clamped channel)
  std::vector<std::string> row;    // the new row's cells; empty: no row
  std::string fileLine;            // what the channel's file gets; empty: nothing
};

// Each case starts a fresh app with its own column flags. It silences every channel but the one
// under test and checks the kept entry, the row and the file line that one trace leaves.
TEST_F(Viewer, ATraceIsKeptShownAndFiledAsItsChannelAndTheColumnsSay) {
  const std::vector<std::string> all{"proc", "01.02.2024", "12:00:01", "text"};
  // A filed line puts a space before each shown field and ends in CR LF. A column that is off
  // takes its field and that space out, so with the process column off the line is " 01.02.2024
  // 12:00:01 text\r\n". With all four off only "\r\n" is left.
  const std::string allLine = " proc 01.02.2024 12:00:01 text\r\n";
  const TraceCase cases[] = {
      {"recording, window and file", 0, 5, 1, 3, {}, true, all, allLine},
      {"stopped: the file still grows", 1, 5, 1, 3, {}, false, {}, allLine},
      {"hidden channel: kept, no row", 0, 1, 0, 3, {}, true, {}, ""},
      {"file only", 0, 4, 1, 3, {}, false, {}, allLine},
      {"printer only: nothing", 0, 2, 1, 3, {}, false, {}, ""},
      {"no medium", 0, 0, 1, 3, {}, false, {}, ""},
      {"channel 0 files under 1", 0, 5, 1, 0, {}, true, all, allLine},
      {"channel 31 files under 1", 0, 5, 1, 31, {}, true, all, allLine},
      {"channel -5 files under 1", 0, 5, 1, -5, {}, true, all, allLine},
      {"channel 30 is its own", 0, 5, 1, 30, {}, true, all, allLine},
      {"process column off", 0, 5, 1, 3, {0, 1, 1, 1}, true, {"01.02.2024", "12:00:01", "text"},
       " 01.02.2024 12:00:01 text\r\n"},
      {"date column off", 0, 5, 1, 3, {1, 0, 1, 1}, true, {"proc", "12:00:01", "text"}, " proc 12:00:01 text\r\n"},
      {"time column off", 0, 5, 1, 3, {1, 1, 0, 1}, true, {"proc", "01.02.2024", "text"}, " proc 01.02.2024 text\r\n"},
      {"text column off", 0, 5, 1, 3, {1, 1, 1, 0}, true, {"proc", "01.02.2024", "12:00:01"},
       " proc 01.02.2024 12:00:01\r\n"},
      {"process and time off", 0, 5, 1, 3, {0, 1, 0, 1}, true, {"01.02.2024", "text"}, " 01.02.2024 text\r\n"},
      {"all columns off: kept, no row, a bare line end", 0, 5, 1, 3, {0, 0, 0, 0}, true, {}, "\r\n"},
  };
  for (const TraceCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The flags go to the store before Start, so the app reads them when it starts.
    StoreColumnFlags(c.flags.name, c.flags.datum, c.flags.uhrzeit, c.flags.ausgabewert);
    CLorvexApp& a = Start();
    // Mirrors the clamp the document applies: an id below 1 or above 30 lands on channel 1. So -5,
    // 0 and 31 all give 1, while 30 stays 30.
    const int channel = c.id < 1 || c.id > 30 ? 1 : c.id;
    const std::string file = dir.File("channel.txt");
    // Every case reuses the same file name, so a line from an earlier case would otherwise be
    // counted here.
    std::filesystem::remove(file);
    for (int n = 1; n <= 30; ++n) a.Channel(n).Medium = 0;  // only the channel under test reacts
    TraceIdSettings& ch = a.Channel(channel);
    ch.Medium = c.medium;
    ch.Visible = c.visible;
    ch.File = file;
    a.Stopped = c.stopped;
    Doc()->Trace(9, "earlier", "d", "t", "x");  // a channel without media: nothing

    // Trace answers TRUE in every case, also when it keeps and files nothing.
    EXPECT_EQ(Doc()->Trace(c.id, all[0], all[1], all[2], all[3]), afx::TRUE);

    // An ASSERT, because the next lines dereference back() and would read past an empty list.
    ASSERT_EQ(a.TraceEntries.size(), c.kept ? 1u : 0u);
    if (c.kept) {
      const CTraceEntry& e = *a.TraceEntries.back();
      // The entry carries the clamped channel, not the id as sent: -5 is stored as 1.
      EXPECT_EQ(e.id, channel);
      // The entry holds all four fields whatever the column flags say; the flags only shape the
      // row and the file line.
      EXPECT_EQ((std::vector<std::string>{e.GetProcess(), e.GetDate(), e.GetTime(), e.GetText()}), all);
      if (c.visible) {
        // Row 0 maps to entry 0 whenever the channel is visible, even in the case where all
        // columns are off and the list has no row.
        EXPECT_EQ(a.RowMap.at(0), 0u);
      }
    }
    if (c.row.empty()) {
      EXPECT_EQ(View()->GetItemCount(), 0);
    } else {
      ASSERT_EQ(View()->GetItemCount(), 1);
      EXPECT_EQ(Row(0), c.row);
      // The list scrolls to the row it just added.
      EXPECT_EQ(List().ScrollTarget(), 0);
    }
    // A file that was never created compares as the empty string, which is how the cases say
    // "nothing".
    EXPECT_EQ(std::filesystem::exists(file) ? ReadFile(file) : std::string(), c.fileLine);
    // Torn down so the next case's Start reads its own flags.
    End();
  }
}

// A hidden channel's trace is kept but gets no row. So the two rows map to entries 0 and 2, and
// the scroll target is the last row, 1.
TEST_F(Viewer, RowsAreAppendedAndMappedToTheirEntries) {
  CLorvexApp& a = Start();
  a.Channel(2).Visible = 0;
  Doc()->Trace(1, "a", "", "", "");
  Doc()->Trace(2, "hidden", "", "", "");
  Doc()->Trace(3, "c", "", "", "");
  ASSERT_EQ(View()->GetItemCount(), 2);
  EXPECT_EQ(List().GetItemText(1, 0), "c");
  EXPECT_EQ(a.RowMap.Rows(), (std::vector<std::uint32_t>{0, 2}));
  EXPECT_EQ(List().ScrollTarget(), 1);
}

// With no view on the document, nothing is kept or filed, even though channel 1 has medium 5 and a
// file name.
TEST_F(Viewer, WithoutAViewATraceIsDroppedAndStillAnswersTrue) {
  CLorvexApp& a = Start();
  CLorvexDoc* doc = Doc();
  doc->RemoveView(View());
  a.Channel(1).Medium = 5;
  a.Channel(1).File = dir.File("t.txt");
  EXPECT_EQ(doc->Trace(1, "p", "d", "t", "x"), afx::TRUE);
  EXPECT_TRUE(a.TraceEntries.empty());
  EXPECT_FALSE(std::filesystem::exists(dir.File("t.txt")));
  doc->AddView(View());
}

// Unlike Trace, which files ids outside 1 to 30 under channel 1, the setters drop such ids.
// Channel 1 therefore keeps its defaults of colour 0, medium 1 and "c:\\Trace.txt", though each
// call still answers TRUE.
TEST_F(Viewer, TheSetMethodsChangeChannelsOneToThirtyOnly) {
  CLorvexApp& a = Start();
  CLorvexDoc* doc = Doc();
  for (std::int32_t id : {0, 31, -5}) {
    EXPECT_EQ(doc->SetIDColor(id, 0xFF), afx::TRUE);
    EXPECT_EQ(doc->SetIDMedium(id, 7), afx::TRUE);
    EXPECT_EQ(doc->SetIDFileName(id, "x"), afx::TRUE);
  }
  EXPECT_EQ(a.Channel(1).Color, 0u);
  EXPECT_EQ(a.Channel(1).Medium, 1u);
  EXPECT_EQ(a.Channel(1).File, "c:\\Trace.txt");
  // 0xFF8000 fits in the int32_t argument; the channel stores it unchanged as 0xFF8000u.
  doc->SetIDColor(30, static_cast<std::int32_t>(0xFF8000));
  doc->SetIDMedium(30, 4);
  doc->SetIDFileName(30, "/tmp/x");
  EXPECT_EQ(a.Channel(30).Color, 0xFF8000u);
  EXPECT_EQ(a.Channel(30).Medium, 4u);
  EXPECT_EQ(a.Channel(30).File, "/tmp/x");
  // StopOutput and StartOutput set Stopped to exactly 1 and 0.
  EXPECT_EQ(doc->StopOutput(), afx::TRUE);
  EXPECT_EQ(a.Stopped, 1);
  EXPECT_EQ(doc->StartOutput(), afx::TRUE);
  EXPECT_EQ(a.Stopped, 0);
}

// A drive letter becomes a lower-case folder below HOME, backslashes become slashes, and ".." is
// resolved but held at the drive's folder. A name without a drive only has its separators turned
// and stays relative; an empty name stays empty. driveFolder is the drive's folder, or empty when
// there is no drive.
TEST_F(Viewer, StoredWindowsPathsHaveAMeaningBelowTheHomeFolder) {
  const std::string home = dir.path();
  const struct {
    const char* stored;
    std::string path;
    std::string drive;
  } cases[] = {
      {"c:\\Trace.txt", home + "/c/Trace.txt", home + "/c"},
      {"D:\\logs\\lorvex.txt", home + "/d/logs/lorvex.txt", home + "/d"},
      {"c:Trace.txt", home + "/c/Trace.txt", home + "/c"},
      {"c:", home + "/c", home + "/c"},
      // ".." at a drive's root stays at the root, as it does on the drive:
      // nothing a name says leaves its drive's folder.
      {"c:\\..\\..\\etc\\passwd", home + "/c/etc/passwd", home + "/c"},
      {"c:..\\.bashrc", home + "/c/.bashrc", home + "/c"},
      {"c:\\logs\\..\\..\\..\\x.txt", home + "/c/x.txt", home + "/c"},
      {"c:\\logs\\.\\old\\..\\x.txt", home + "/c/logs/x.txt", home + "/c"},
      {"c:/a//b/", home + "/c/a/b/", home + "/c"},  // still a folder's name
      {"c:\\..", home + "/c", home + "/c"},
      {"/var/tmp/trace.txt", "/var/tmp/trace.txt", ""},
      {"logs\\trace.txt", "logs/trace.txt", ""},
      {"trace.txt", "trace.txt", ""},
      {"", "", ""},
  };
  // Each stored name is checked for both its mapped path and its drive folder.
  for (const auto& c : cases) {
    const TraceFileLocation where = MapTraceFilePath(c.stored);
    EXPECT_EQ(where.path, c.path) << c.stored;
    EXPECT_EQ(where.driveFolder, c.drive) << c.stored;
  }
  // For the rest of the test HOME is unset, and a drive name then maps to no path at all rather
  // than to one relative to the current directory.
  test_support::ScopedEnv noHome("HOME", nullptr);
  EXPECT_EQ(MapTraceFilePath("c:\\Trace.txt").path, "");
}

// A file name cannot hold a NUL byte (the store can: another program's
// value, a damaged file): such a name names no file, and the line is left
// out, instead of going into the file its first part names.
TEST_F(Viewer, ATraceFileNameHoldingANulByteNamesNoFile) {
  // Each name holds a NUL byte. The (pointer, length) constructor is needed because a plain
  // literal would end at the NUL.
  CLorvexApp& a = Start();
  const std::string names[] = {dir.File("one.txt") + std::string("\0.bak", 5), std::string("c:\\two.txt\0x", 11),
                               std::string("\0", 1)};
  for (const std::string& name : names) {
    // The mapping refuses the whole name, so the part before the NUL is never used.
    EXPECT_EQ(MapTraceFilePath(name).path, "");
    a.Channel(1).Medium = 5;
    a.Channel(1).File = name;
    EXPECT_EQ(Doc()->Trace(1, "p", "d", "t", "x"), afx::TRUE);
  }
  // Neither the file named by the text before the NUL nor the drive-mapped "c/two.txt" was
  // created.
  EXPECT_FALSE(std::filesystem::exists(dir.File("one.txt")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("c/two.txt")));
  // Each of the three traces still got its row.
  EXPECT_EQ(View()->GetItemCount(), 3) << "the list still gets the rows";
}

// Medium 4 files only, and channel 1 keeps its stored default name.
TEST_F(Viewer, TheDefaultTraceFileLandsBelowHomeAndNeverInTheCurrentDirectory) {
  CLorvexApp& a = Start();
  a.Channel(1).Medium = 4;  // the stored default name "c:\Trace.txt"
  const auto cwd = std::filesystem::current_path();
  std::filesystem::create_directory(dir.File("cwd"));
  // Switching to a fresh, empty folder shows whether the default name was opened relative to the
  // current directory.
  std::filesystem::current_path(dir.File("cwd"));
  Doc()->Trace(1, "p", "d", "t", "x");
  // Restored right after the trace and before any check, so the rest of the run works in the
  // former directory.
  std::filesystem::current_path(cwd);
  EXPECT_TRUE(std::filesystem::is_empty(dir.File("cwd")));
  // The fixture's folder is HOME here, so the drive letter c maps to its "c" subfolder.
  EXPECT_EQ(ReadFile(dir.File("c/Trace.txt")), " p d t x\r\n");
}

TEST_F(Viewer, AnUnopenableTraceFileIsSkippedSilentlyAndTheListStillGetsTheRow) {
  CLorvexApp& a = Start();
  // A path whose folders do not exist, and a path that is a directory: both fail to open.
  for (const std::string& bad : {dir.File("no/such/folder/t.txt"), dir.path()}) {
    a.Channel(1).Medium = 5;
    a.Channel(1).File = bad;
    // Failing to open the file does not change the answer.
    EXPECT_EQ(Doc()->Trace(1, "p", "d", "t", "x"), afx::TRUE);
  }
  EXPECT_EQ(View()->GetItemCount(), 2);  // and no box (the session fails on one)
}

TEST_F(Viewer, ATraceFileLockedByAnotherWriterHasItsLineSkippedWithoutWaiting) {
  CLorvexApp& a = Start();
  a.Channel(1).Medium = 5;
  a.Channel(1).File = dir.File("locked.txt");
  Doc()->Trace(1, "p", "d", "t", "before");
  // A lock on another open file description of the same file is what another
  // writer's lock looks like to the viewer; waiting for it would hang here.
  const int other = ::open(dir.File("locked.txt").c_str(), O_RDWR | O_CLOEXEC);
  // An ASSERT, since flock on a failed descriptor would prove nothing.
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  // The viewer does not wait for the lock, and the line is dropped rather than held back: the file
  // below shows only "before" and "after".
  EXPECT_EQ(Doc()->Trace(1, "p", "d", "t", "while locked"), afx::TRUE);
  ::flock(other, LOCK_UN);
  Doc()->Trace(1, "p", "d", "t", "after");
  ::close(other);
  // Both lines that were written come out whole and in order once the other writer's lock is gone.
  EXPECT_EQ(ReadFile(dir.File("locked.txt")), " p d t before\r\n p d t after\r\n");
  EXPECT_EQ(View()->GetItemCount(), 3);  // the list has every row, and no box came
}

// 5000 characters in the text field. The whole line must reach the file, and the next line must
// follow it directly, with no cut and nothing carried over.
TEST_F(Viewer, ALineLongerThanTheClassicBufferIsWrittenWhole) {
  CLorvexApp& a = Start();
  a.Channel(1).Medium = 4;
  a.Channel(1).File = dir.File("long.txt");
  const std::string text(5000, 'x');
  Doc()->Trace(1, "p", "d", "t", text);
  Doc()->Trace(1, "p", "d", "t", "after");
  EXPECT_EQ(ReadFile(dir.File("long.txt")), " p d t " + text + "\r\n p d t after\r\n");
}

// The saved list joins the four fields with tabs and ends each trace with CR LF, with no leading
// space. Tabs and line ends inside a field are written as they came. Channel 40 was kept under
// channel 1, so its four empty fields give "\t\t\t\r\n".
TEST_F(Viewer, SaveAsWritesEveryKeptTraceOfAVisibleChannelAsItCame) {
  CLorvexApp& a = Start();
  // With the date column off, the saved lines below still carry d1 and d3.
  a.Datum = 0;  // columns do not matter to the saved list
  Doc()->Trace(1, "p1", "d1", "t1", "x1");
  Doc()->Trace(2, "hidden", "d", "t", "x");
  Doc()->Trace(3, "p\t3", "d3", "t3", "line1\nline2\r\nline3");
  Doc()->Trace(40, "", "", "", "");
  // Visibility at save time decides what is written, so this trace, kept while its channel was
  // shown, is left out.
  a.Channel(2).Visible = 0;  // hidden after it was kept
  const std::string path = dir.File("saved.txt");
  // Longer than what is saved, so any leftover tail shows that the file was not truncated.
  test_support::WriteFile(path, "old content that is longer than the new one, surely it is");
  ui.ExpectSaveDialog(path);
  Frame()->SendMessage(afx::WM_COMMAND, afx::ID_FILE_SAVE_AS);
  EXPECT_EQ(ReadFile(path),
            "p1\td1\tt1\tx1\r\n"
            "p\t3\td3\tt3\tline1\nline2\r\nline3\r\n"
            "\t\t\t\r\n");
  EXPECT_EQ(ui.Dialogs().at(0).filter, "Alle Dateien (*.*)|*");
  // The document's title becomes the saved file's name.
  EXPECT_EQ(Doc()->GetTitle(), "saved.txt");
  EXPECT_EQ(a.TraceEntries.size(), 4u) << "saving keeps the list";
}

// Many traces over several of the store's blocks, one larger than a block on
// the way; what Save As must write with the channels hidden as given.
std::string FillAcrossBlocks(CLorvexDoc* doc, const std::set<int>& hidden) {
  std::string expected;
  for (int i = 0; i < 12000; ++i) {
    // The one trace larger than a whole block; all others stay below 400 bytes.
    const std::size_t size = i == 5000 ? TraceStore::kBlockBytes + 10 : static_cast<std::size_t>(i % 400);
    const std::string text(size, static_cast<char>('a' + i % 26));
    const std::string process = "proc" + std::to_string(i);
    const int id = 1 + i % 3;
    doc->Trace(id, process, "10.12.2026", "14:03:07.123", text);
    // Only traces of shown channels count, in the order they were sent.
    if (!hidden.count(id)) expected += process + "\t10.12.2026\t14:03:07.123\t" + text + "\r\n";
  }
  return expected;
}

// Covers no hidden channel, one, two and all three; with all hidden the expected bytes are empty.
TEST_F(Viewer, SaveAsWritesLongListsWithTheSameBytesWhicheverChannelsAreHidden) {
  const std::set<int> cases[] = {{}, {2}, {1, 3}, {1, 2, 3}};
  for (const std::set<int>& hidden : cases) {
    SCOPED_TRACE(::testing::PrintToString(hidden));
    CLorvexApp& a = Start();
    const std::string expected = FillAcrossBlocks(Doc(), hidden);
    // Visibility is set after filling, so every trace was kept and the filter applies only when
    // saving.
    for (int id = 1; id <= 3; ++id) a.Channel(id).Visible = hidden.count(id) ? 0 : 1;
    // The in-memory saved list and the file written by Save As must match byte for byte.
    EXPECT_EQ(SavedTraceList(a), expected);
    const std::string path = dir.File("long.txt");
    ui.ExpectSaveDialog(path);
    Frame()->SendMessage(afx::WM_COMMAND, afx::ID_FILE_SAVE_AS);
    EXPECT_EQ(ReadFile(path), expected);
  }
}

// For each limit, the bytes that reach the file must be exactly the first limit bytes of the full
// list: 1 byte, 100001 bytes, and one block plus 7. WriteTraceList must report EFBIG.
TEST_F(Viewer, SaveAsStoppedPartWayByTheFileSizeLimitKeepsTheWrittenPartRightAndFails) {
  CLorvexApp& a = Start();
  const std::string expected = FillAcrossBlocks(Doc(), {2});
  a.Channel(2).Visible = 0;
  const std::string path = dir.File("limited.txt");
  // Each limit is tried in its own child process, so the parent keeps no file size limit.
  for (const rlim_t limit : {rlim_t{1}, rlim_t{100001}, rlim_t{TraceStore::kBlockBytes + 7}}) {
    SCOPED_TRACE(limit);
    // The limit makes the system write part of a call and then refuse;
    // in a child, so that the limit stays there.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child's exit status carries the result back to the parent.
    if (child == 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit r{limit, limit};
      ::setrlimit(RLIMIT_FSIZE, &r);
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      ::_exit(fd >= 0 && WriteTraceList(a, fd) == EFBIG ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Exit status 0 means the file opened and WriteTraceList returned EFBIG.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the error was not EFBIG";
    // Reads what the child wrote, after the child has finished.
    EXPECT_EQ(ReadFile(path), expected.substr(0, limit));
  }
}

// With a channel filter, ForEachRun hands out contiguous stretches of saved-list bytes. A stretch
// ends where a trace is left out and where a block ends. Without a filter, the runs joined
// together are the whole list.
TEST_F(Viewer, TheStoreGivesItsLinesInRunsThatEndAtALeftOutTraceAndAtABlock) {
  TraceStore store;
  const std::string half(TraceStore::kBlockBytes / 2, 'h');
  // Channel: 1 1 2 1 | 1 (a new block) 1
  for (int id : {1, 1, 2, 1}) store.Append(id, "p", "d", "t", id == 1 && store.size() == 3 ? half : "x");
  // A second half-block text after the first one; the runs expected below show it starting a new
  // block.
  store.Append(1, "p", "d", "t", half);
  store.Append(1, "p", "d", "t", "y");
  std::vector<std::string> runs;
  // Expected: the first two lines up to channel 2's trace, then the first half-block line up to
  // the block's end, then the new block's two lines.
  store.ForEachRun([](int id) { return id == 1; }, [&](std::string_view run) {
    runs.emplace_back(run);
    // Returns true each time, so the walk is never cut short.
    return true;
  });
  EXPECT_EQ(runs, (std::vector<std::string>{"p\td\tt\tx\r\np\td\tt\tx\r\n", "p\td\tt\t" + half + "\r\n",
                                            "p\td\tt\t" + half + "\r\np\td\tt\ty\r\n"}));
  std::string all;
  // The overload without a filter keeps every trace.
  store.ForEachRun([&](std::string_view run) {
    all += run;
    return true;
  });
  EXPECT_EQ(all, "p\td\tt\tx\r\np\td\tt\tx\r\np\td\tt\tx\r\np\td\tt\t" + half + "\r\np\td\tt\t" + half +
                     "\r\np\td\tt\ty\r\n");
}

// Appends varied traces, including one longer than a block, and reads them back whole through the
// store's iterator. A second round after clear checks that a cleared store takes new traces and
// gives them back the same way.
TEST_F(Viewer, KeptTracesComeBackWholeFromTheStore) {
  TraceStore store;
  const std::string big(TraceStore::kBlockBytes + 1000, 'b');  // more than a block
  const struct {
    int id;
    std::string process, date, time, text;
  } cases[] = {
      {1, "p", "d", "t", "x"},
      {30, "", "", "", ""},
      {2, std::string(127, 'a'), std::string(128, 'b'), std::string(16383, 'c'), std::string(16384, 'd')},
      {3, "with\0nul", "\xc3\xa4", "\t", "line\r\n"},
      {4, "p", "d", "t", big},
      {5, "after", "the", "big", "one"},
  };
  for (int round = 0; round < 2; ++round) {
    for (const auto& c : cases) store.Append(c.id, c.process, c.date, c.time, c.text);
    // Counts entries, not blocks, so the large trace is still one entry.
    ASSERT_EQ(store.size(), std::size(cases));
    std::size_t i = 0;
    for (const CTraceEntry e : store) {
      const auto& c = cases[i++];
      EXPECT_EQ(e.id, c.id);
      EXPECT_EQ((std::vector<std::string>{e.GetProcess(), e.GetDate(), e.GetTime(), e.GetText()}),
                (std::vector<std::string>{c.process, c.date, c.time, c.text}));
    }
    // The entry after the one larger than a block comes back intact through back().
    EXPECT_EQ(store.back().GetText(), "one");
    // After clear the next round must find an empty store and index from its first case again.
    store.clear();
    EXPECT_TRUE(store.empty());
  }
}

// A file that cannot be written is told to the person. A FIFO or a device is
// refused at once: the window thread never waits for a reader, and the list
// goes into a file or nowhere.
TEST_F(Viewer, SaveAsThatCannotWriteTellsThePerson) {
  Start();
  const std::string fifo = dir.File("saved.fifo");
  // A FIFO with no reader would block a writer that opened it, which is what this case must not
  // do.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  test_support::FifoWatchdog watchdog(fifo, O_RDONLY);
  const struct {
    std::string path;
    const char* error;
  } cases[] = {
      {dir.File("missing/saved.txt"), "No such file or directory"},
      {fifo, "Not a regular file"},
      {"/dev/null", "Not a regular file"},
  };
  for (const auto& c : cases) {
    ui.ExpectSaveDialog(c.path);
    // The box names the path and then the system's reason, or "Not a regular file" for the FIFO
    // and for /dev/null.
    ui.ExpectBox("Die Datei \"" + c.path + "\" kann nicht geschrieben werden.\n" + c.error)
        .Caption("Lorvex")
        .Flags(plat::MB_OK | plat::MB_ICONEXCLAMATION);
    Frame()->SendMessage(afx::WM_COMMAND, afx::ID_FILE_SAVE_AS);
    // A failed save leaves the title as it was.
    EXPECT_EQ(Doc()->GetTitle(), "") << c.path;
  }
}

// Open only renames the document and leaves the chosen file as it is. New drops the name. Neither
// one loads or clears traces, and the frame's caption follows the title.
TEST_F(Viewer, NewAndOpenKeepTheTracesAndOnlyRenameTheDocument) {
  CLorvexApp& a = Start();
  Doc()->Trace(1, "p", "d", "t", "x");
  const std::string path = dir.File("some.log");
  test_support::WriteFile(path, "anything");
  ui.ExpectOpenDialog(path);
  Frame()->SendMessage(afx::WM_COMMAND, afx::ID_FILE_OPEN);
  EXPECT_EQ(Doc()->GetTitle(), "some.log");
  EXPECT_EQ(Frame()->GetWindowText(), "some.log - Lorvex V.1.4.1");
  Frame()->SendMessage(afx::WM_COMMAND, afx::ID_FILE_NEW);
  EXPECT_EQ(Doc()->GetTitle(), "");
  EXPECT_EQ(Frame()->GetWindowText(), "Lorvex V.1.4.1");
  EXPECT_EQ(a.TraceEntries.size(), 1u);
  EXPECT_EQ(ReadFile(path), "anything");
}

// About shows the info dialog, and the help commands open topic pages from the help folder through
// the shell. Printer set-up is answered with a cancel. All these commands report enabled.
TEST_F(Viewer, AboutShowsTheInfoAndTheHelpCommandsOpenTopicsOneAndFive) {
  Start();
  bool shown = false;
  // The literal is split after the two escapes because a hex escape would otherwise also swallow
  // the following 'b', which is a hex digit.
  ui.ExpectModalWindow("Info \xc3\xbc" "ber Lorvex ", [&](plat::Window& w) {
    shown = dynamic_cast<CDlgInfo*>(&w) != nullptr;
    afx::person::Click(dynamic_cast<afx::CWnd&>(w).GetDlgItem(afx::IDOK));
  });
  Frame()->SendMessage(afx::WM_COMMAND, afx::ID_APP_ABOUT);
  EXPECT_TRUE(shown);
  // Topic 1 is installed, topic 5 is not.
  app->SetHelpFolder(dir.File("help"));
  std::filesystem::create_directories(dir.File("help"));
  test_support::WriteFile(dir.File("help/1.html"), "<p>Lorvex</p>");
  std::vector<std::string> opened;
  // The opener records each address and reports the shell as started, so no real program is
  // launched.
  plat::ScopedAddressOpener opener([&](const std::string& a) {
    opened.push_back(a);
    return plat::kShellStarted;
  });
  Frame()->SendMessage(afx::WM_COMMAND, afx::ID_HELP);
  // Topic 1 has a page, so its file path goes to the shell and no box appears.
  EXPECT_EQ(opened, (std::vector<std::string>{dir.File("help/1.html")}));
  ui.ExpectBox("Zu diesem Thema (5) ist keine Hilfe installiert.\n\nDie Hilfeseite wird hier erwartet:\n" +
               dir.File("help/5.html"))
      .Caption("Lorvex");
  // No 5.html exists, so instead of opening anything the box names where the page is expected.
  Frame()->SendMessage(afx::WM_COMMAND, ID_HELP_TOPIC5);
  ui.ExpectPrinterSetupDialog(std::nullopt);
  Frame()->SendMessage(afx::WM_COMMAND, afx::ID_FILE_PRINT_SETUP);
  for (afx::UINT id : {afx::ID_APP_ABOUT, afx::ID_HELP, ID_HELP_TOPIC5, afx::ID_FILE_NEW, afx::ID_FILE_OPEN,
                       afx::ID_FILE_PRINT_SETUP, afx::ID_FILE_SAVE_AS}) {
    EXPECT_TRUE(Frame()->UpdateCommandState(id).enabled) << id;
  }
}

// The splash goes away 750 ms after start. The first key press also closes it and is swallowed,
// which DispatchQueuedMessage shows by answering false; the next key is dispatched. A mouse move
// leaves it open, and ending the app removes it.
TEST_F(Viewer, TheSplashClosesAfter750MsOrAtTheFirstKeyWhichItSwallows) {
  Start();
  ASSERT_NE(CLogoWnd::Instance(), nullptr);
  // At 749 ms it is still up; one more millisecond closes it.
  plat::testing::Advance(749);
  EXPECT_NE(CLogoWnd::Instance(), nullptr);
  plat::testing::Advance(1);
  EXPECT_EQ(CLogoWnd::Instance(), nullptr);
  End();

  Start();
  ASSERT_NE(CLogoWnd::Instance(), nullptr);
  EXPECT_FALSE(afx::DispatchQueuedMessage({View(), afx::WM_KEYDOWN, 0x41, 0})) << "the key reached the frame";
  EXPECT_EQ(CLogoWnd::Instance(), nullptr);
  // With the splash gone, the same key is dispatched normally.
  EXPECT_TRUE(afx::DispatchQueuedMessage({View(), afx::WM_KEYDOWN, 0x41, 0}));
  End();

  Start();
  EXPECT_TRUE(afx::DispatchQueuedMessage({View(), afx::WM_MOUSEMOVE, 0, 0})) << "only presses close it";
  EXPECT_NE(CLogoWnd::Instance(), nullptr);
  End();
  // Ending while the splash is still up must take the splash down with the frame.
  EXPECT_EQ(CLogoWnd::Instance(), nullptr) << "the splash outlived its frame";
}

TEST_F(Viewer, AnAutomationStartShowsNoSplashButStillTheMainWindow) {
  // Started with "/Automation", no splash is made, yet the frame is created and shown.
  Start({"/Automation"});
  EXPECT_EQ(CLogoWnd::Instance(), nullptr);
  ASSERT_NE(Frame(), nullptr);
  EXPECT_TRUE(Frame()->IsWindowVisible());
}

}  // namespace
