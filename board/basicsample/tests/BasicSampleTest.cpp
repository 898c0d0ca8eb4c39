// basicsample: the program's output, and the object type in process.

#include "BasicSample.h"
#include "BoardTarget.h"
#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

// Checks the built program as a child process, then the BasicSample type inside the test process:
// one id under racing registration, its name, parent, flags and sizes, instance creation, and run
// with and without an instance. A swapped default log handler catches the critical message of a
// null run, and stdoutOf redirects the output descriptor itself, since run writes with write
// rather than stdio.
TEST(BasicSampleProgramTest, PrintsOneGreetingAndExitsZero)
{
    // The two extra arguments show that the program ignores them.
    ChildResult r = ChildProcess::run({ BOARD_BASICSAMPLE, "ignored", "arguments" }, { "LC_ALL=C" });
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "Hello World\n");
    EXPECT_EQ(r.err, "");
}

TEST(BasicSampleTypeTest, RegisteredOnceUnderItsNameAsAPlainObject)
{
    // Eight threads race on first registration; each must get the same id as a later call.
    std::vector<GType> ids(8);
    std::vector<std::thread> threads;
    for (auto& id : ids)
        threads.emplace_back([&id] { id = basic_sample_get_type(); });
    for (auto& t : threads)
        t.join();
    const GType type = basic_sample_get_type();
    for (GType id : ids)
        EXPECT_EQ(id, type);

    EXPECT_STREQ(g_type_name(type), "BasicSample");
    EXPECT_EQ(g_type_from_name("BasicSample"), type);
    EXPECT_EQ(g_type_parent(type), G_TYPE_OBJECT);
    EXPECT_FALSE(G_TYPE_IS_ABSTRACT(type));
    EXPECT_FALSE(G_TYPE_IS_FINAL(type));

    GTypeQuery query;
    g_type_query(type, &query);
    EXPECT_EQ(query.class_size, sizeof(GObjectClass));
    // One pointer beyond GObject: the reserved field of BasicSample.
    EXPECT_EQ(query.instance_size, sizeof(GObject) + sizeof(gpointer));
}

TEST(BasicSampleTypeTest, NewMakesAnInstanceOfTheType)
{
    BasicSample* sample = basic_sample_new();
    ASSERT_NE(sample, nullptr);
    EXPECT_TRUE(G_TYPE_CHECK_INSTANCE_TYPE(sample, basic_sample_get_type()));
    g_object_unref(sample);
}

struct CapturedLog {
    std::vector<std::string> messages;
    std::vector<GLogLevelFlags> levels;
};

void captureLog(const gchar* /*domain*/, GLogLevelFlags level, const gchar* message, gpointer data)
{
    // data is the CapturedLog passed when the handler was installed.
    auto* log = static_cast<CapturedLog*>(data);
    log->messages.emplace_back(message);
    log->levels.push_back(level);
}

// Runs fn with standard output sent to a temporary file; returns what it wrote.
template <typename Fn> std::string stdoutOf(Fn fn)
{
    // Flushing first keeps earlier buffered stdio output out of the capture.
    std::fflush(stdout);
    FILE* capture = std::tmpfile();
    const int saved = dup(STDOUT_FILENO);
    // Redirects the descriptor rather than the FILE, so bytes written with write on it are caught
    // too.
    dup2(fileno(capture), STDOUT_FILENO);
    fn();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::string text;
    std::rewind(capture);
    for (int c; (c = std::fgetc(capture)) != EOF;)
        text.push_back(static_cast<char>(c));
    std::fclose(capture);
    return text;
}

TEST(BasicSampleTypeTest, RunWithoutInstanceWarnsAndPrintsNothing)
{
    CapturedLog log;
    GLogFunc previous = g_log_set_default_handler(captureLog, &log);
    const std::string out = stdoutOf([] { basic_sample_run(nullptr); });
    // Restoring the previous handler keeps later tests' log messages out of this test's capture.
    g_log_set_default_handler(previous, nullptr);

    EXPECT_EQ(out, "");
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_NE(log.levels[0] & G_LOG_LEVEL_CRITICAL, 0);
    EXPECT_EQ(log.messages[0], "basic_sample_run: assertion 'self != NULL' failed");
}

TEST(BasicSampleTypeTest, RunPrintsTheGreeting)
{
    BasicSample* sample = basic_sample_new();
    const std::string out = stdoutOf([sample] { basic_sample_run(sample); });
    g_object_unref(sample);
    EXPECT_EQ(out, "Hello World\n");
}

} // namespace
