/*
 * Tests document-view notification. A document keeps its views in creation order, and
 * UpdateAllViews calls OnUpdate on each view except the sender. Views destroyed or removed during
 * a pass, or outliving the document, are dropped and detached. RecordingView appends each OnUpdate
 * call to a shared log, and Names reduces that log to view names for comparison.
 */
#include "platform/Document.h"
#include "platform/View.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

// One recorded OnUpdate call: the receiving view's name and the arguments it got.
struct Call {
    QString view;
    platform::View* sender;
    LPARAM hint;
    QObject* hintObject;
};

class RecordingView : public platform::View
{
public:
    // Passing the document to the base View is what adds the view to the document's list.
    RecordingView(platform::Document* doc, QString name, std::vector<Call>* log)
        : platform::View(doc)
        , m_name(std::move(name))
        , m_log(log)
    {
    }
    void OnUpdate(platform::View* sender, LPARAM hint, QObject* hintObject) override
    {
        m_log->push_back({ m_name, sender, hint, hintObject });
        // The hook runs after logging, so a test can change the set of views in the middle of a
        // pass.
        if (onUpdate)
            onUpdate();
    }
    std::function<void()> onUpdate;

private:
    QString m_name;
    std::vector<Call>* m_log;
};

QStringList Names(const std::vector<Call>& log)
{
    QStringList names;
    for (const Call& c : log)
        names << c.view;
    return names;
}

TEST(DocumentViewTest, UpdatesInCreationOrderSkippingTheSender)
{
    platform::Document doc;
    std::vector<Call> log;
    RecordingView a(&doc, "a", &log), b(&doc, "b", &log), c(&doc, "c", &log);
    EXPECT_EQ(a.GetDocument(), &doc);

    QObject hintObject;
    // b is the sender, so only a and c are told.
    doc.UpdateAllViews(&b, 7, &hintObject);
    ASSERT_EQ(Names(log), (QStringList { "a", "c" }));
    EXPECT_EQ(log[0].sender, &b);
    EXPECT_EQ(log[0].hint, 7);
    EXPECT_EQ(log[0].hintObject, &hintObject);

    log.clear();
    // With no sender every view is updated, and the hint defaults to 0.
    doc.UpdateAllViews(nullptr);
    EXPECT_EQ(Names(log), (QStringList { "a", "b", "c" }));
    EXPECT_EQ(log[1].sender, nullptr);
    EXPECT_EQ(log[1].hint, 0);

    log.clear();
    // Called after the two updates above, it still reaches all three views in the same order.
    doc.SendInitialUpdate(); // default initial update is a full update with no sender
    EXPECT_EQ(Names(log), (QStringList { "a", "b", "c" }));
}

TEST(DocumentViewTest, ViewsDestroyedOrDetachedDuringAPassAreSkipped)
{
    platform::Document doc;
    std::vector<Call> log;
    auto a = std::make_unique<RecordingView>(&doc, "a", &log);
    auto b = std::make_unique<RecordingView>(&doc, "b", &log);
    auto c = std::make_unique<RecordingView>(&doc, "c", &log);
    // a runs first and deletes b before b's turn, so b must be skipped without being called.
    a->onUpdate = [&] { b.reset(); };
    doc.UpdateAllViews(nullptr);
    EXPECT_EQ(Names(log), (QStringList { "a", "c" }));
    // The destroyed view also left the document's list.
    EXPECT_EQ(doc.GetViews(), (QList<platform::View*> { a.get(), c.get() }));

    log.clear();
    // RemoveView also clears the view's document pointer.
    doc.RemoveView(a.get());
    EXPECT_EQ(a->GetDocument(), nullptr);
    doc.UpdateAllViews(nullptr);
    EXPECT_EQ(Names(log), (QStringList { "c" }));
}

TEST(DocumentViewTest, ViewOutlivingItsDocumentIsDetached)
{
    std::vector<Call> log;
    auto doc = std::make_unique<platform::Document>();
    RecordingView v(doc.get(), "v", &log);
    // Destroying the document detaches the surviving view.
    doc.reset();
    EXPECT_EQ(v.GetDocument(), nullptr);
}

} // namespace
