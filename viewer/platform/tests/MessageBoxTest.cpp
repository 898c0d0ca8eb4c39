/*
 * Tests the message box helpers with MessageBoxInterceptor. The interceptor records each box,
 * answers from a queue of pushed answers, and falls back to the box's default button when the
 * queue is empty. Interceptors nest, and the innermost one receives the boxes.
 * Application::RunGuarded turns any exception from a step into one warning box and a false result,
 * and shows no second box while reporting.
 */
#include "platform/MessageBox.h"
#include "platform/Application.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace platform;

TEST(MessageBoxTest, AppMessageHasCaptionAndInformationIcon)
{
    MessageBoxInterceptor boxes;
    QWidget owner;
    // An OK-only box answers IDOK.
    EXPECT_EQ(ShowAppMessage(&owner, QString::fromUtf8("폴더 열기에 실패했습니다.")), IDOK);
    ASSERT_EQ(boxes.Count(), 1);
    const auto& box = boxes.Last();
    // The program's own fixed caption.
    EXPECT_EQ(box.caption, QString::fromUtf8("Quorvel - 정보창"));
    EXPECT_EQ(box.text, QString::fromUtf8("폴더 열기에 실패했습니다."));
    EXPECT_EQ(box.icon, MessageIcon::Information);
    EXPECT_EQ(box.buttons, MessageButtons::Ok);
    EXPECT_EQ(box.owner.data(), &owner);
    EXPECT_FALSE(box.topmost);
}

TEST(MessageBoxTest, ScriptedAnswersInOrderThenDefaultButton)
{
    MessageBoxInterceptor boxes;
    // Answers are used in the order they were pushed, one per box.
    boxes.PushAnswer(IDNO);
    boxes.PushAnswer(IDCANCEL);
    EXPECT_EQ(ShowAppMessage(nullptr, QStringLiteral("q1"), MB_YESNO | MB_TOPMOST), IDNO);
    EXPECT_EQ(MessageBox(nullptr, QStringLiteral("q2"), QStringLiteral("c"), MB_OKCANCEL | MB_ICONQUESTION),
        IDCANCEL);
    // The queue is empty here, so MB_DEFBUTTON2 makes the second button, No, the answer.
    EXPECT_EQ(MessageBox(nullptr, QStringLiteral("q3"), QStringLiteral("c"), MB_YESNO | MB_DEFBUTTON2), IDNO);
    // Without a default flag the first button, Yes, is chosen.
    EXPECT_EQ(MessageBox(nullptr, QStringLiteral("q4"), QStringLiteral("c"), MB_YESNOCANCEL), IDYES);
    ASSERT_EQ(boxes.Count(), 4);
    EXPECT_TRUE(boxes.Records()[0].topmost);
    EXPECT_EQ(boxes.Records()[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(boxes.Records()[0].icon, MessageIcon::Information); // the program's own boxes
    EXPECT_EQ(boxes.Records()[1].icon, MessageIcon::Question);
    EXPECT_EQ(boxes.Records()[3].buttons, MessageButtons::YesNoCancel);
}

TEST(MessageBoxTest, InterceptorsNest)
{
    MessageBoxInterceptor outer;
    {
        // While inner exists it takes the boxes; after it ends, outer receives them again.
        MessageBoxInterceptor inner;
        ShowAppMessage(nullptr, QStringLiteral("inner"));
        EXPECT_EQ(inner.Count(), 1);
    }
    ShowAppMessage(nullptr, QStringLiteral("outer"));
    ASSERT_EQ(outer.Count(), 1);
    EXPECT_EQ(outer.Last().text, QStringLiteral("outer"));
}

TEST(MessageBoxTest, WithoutInterceptorOffscreenNeverBlocks)
{
    // The test platform is offscreen: the box must answer at once with its default button.
    EXPECT_EQ(MessageBox(nullptr, QStringLiteral("x"), QStringLiteral("c"), MB_YESNO | MB_DEFBUTTON2), IDNO);
}

TEST(ApplicationTest, ExceptionsEndTheStepAndShowTheStandardBox)
{
    MessageBoxInterceptor boxes;
    struct Case {
        std::function<bool()> step;
        QString expectedText;
    };
    // A platform Exception shows its own text, a std::exception shows what(), and anything else
    // shows a generic text.
    const std::vector<Case> cases = {
        { []() -> bool { throw Exception(QString::fromUtf8("파일을 열 수 없습니다.")); },
            QString::fromUtf8("파일을 열 수 없습니다.") },
        { []() -> bool { throw std::runtime_error("disk full"); }, QStringLiteral("disk full") },
        { []() -> bool { throw 42; }, QString::fromUtf8("알 수 없는 오류가 발생했습니다.") },
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(Application::RunGuarded(c.step));
        ASSERT_GE(boxes.Count(), 1);
        EXPECT_EQ(boxes.Last().text, c.expectedText);
        // Every failure uses the framework caption and the warning icon.
        EXPECT_EQ(boxes.Last().caption, FrameworkMessageCaption());
        EXPECT_EQ(boxes.Last().icon, MessageIcon::Warning);
    }
    EXPECT_EQ(boxes.Count(), 3);
    // A step that returns normally shows no box and passes its result through.
    EXPECT_TRUE(Application::RunGuarded([] { return true; }));
    EXPECT_EQ(boxes.Count(), 3);
}

TEST(ApplicationTest, ExceptionWhileReportingShowsNoSecondBox)
{
    MessageBoxInterceptor boxes;
    // The callback runs while the first box is up; the nested failure must not add a second
    // record.
    boxes.SetOnShow([](const MessageBoxRecord&) {
        // A handler that runs while the first box is up fails too.
        Application::RunGuarded([]() -> bool { throw Exception(QStringLiteral("second")); });
    });
    Application::RunGuarded([]() -> bool { throw Exception(QStringLiteral("first")); });
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Last().text, QStringLiteral("first"));
}
