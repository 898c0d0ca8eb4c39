#pragma once
// The map page of the current recording's route and position.

#include "links/QuorvelView.h"
#include "links/ViewLinks.h"

class CMapView : public QuorvelView, public IMapView
{
    Q_OBJECT
public:
    explicit CMapView(platform::Document* document = nullptr, QWidget* parent = nullptr);
    ~CMapView() override;

    void Reload() override;
    void DrawWholeRoute() override;
    HRESULT GetPageSize(int* width, int* height) override;
    void DrawPageToImage(QImage& image) override;
    int FindFixForFrame(int frame) const override;
};
