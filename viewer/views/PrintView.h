#pragma once
// The printed report of the current position. It lives in a zero-height pane and is never seen;
// it only serves printing and print preview.

#include "platform/CreateContext.h"
#include "platform/View.h"

class CQuorvelDoc;

class CPrintView : public platform::View
{
    Q_OBJECT
public:
    explicit CPrintView(platform::Document* document = nullptr, QWidget* parent = nullptr);
    ~CPrintView() override;

    // Creates the view for a splitter pane, attached to the context's document.
    static QWidget* CreateObject(QWidget* parent, platform::CreateContext* context);

    CQuorvelDoc* GetDocument() const;

    // 1 while a print or print preview job runs: the main frame then leaves its layout alone.
    int IsPrinting() const { return printing; }
    // Set when a job is prepared, cleared when it ends.
    void SetPrinting(int flag) { printing = flag ? 1 : 0; }

private:
    int printing = 0;
};
