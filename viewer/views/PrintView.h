#pragma once
// The printed report of the current position. It lives in a zero-height pane and is never seen;
// it only serves printing and print preview.

#include "links/QuorvelView.h"
#include "links/ViewLinks.h"

class CPrintView : public QuorvelView, public IPrintView
{
    Q_OBJECT
public:
    explicit CPrintView(platform::Document* document = nullptr, QWidget* parent = nullptr);
    ~CPrintView() override;

    // 1 while a print or print preview job runs: the main frame then leaves its layout alone.
    int IsPrinting() const override { return printing; }
    // Set when a job is prepared, cleared when it ends.
    void SetPrinting(int flag) { printing = flag ? 1 : 0; }

private:
    int printing = 0;
};
