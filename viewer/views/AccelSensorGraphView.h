#pragma once
// The G-sensor graph of the current recording, with the viewer's one key table.
//
// The static picture (gradient, grid, scale, curves, extremes) is drawn once per rebuild into a
// background picture; a paint copies it and adds the texts of the position, the marker and, while
// the right button is held, the magnifier. Each paint finds the position's sample with one
// lookup in the frame-to-sample table made at the rebuild.

#include "links/QuorvelView.h"
#include "links/ViewLinks.h"
#include "views/GraphGeometry.h"
#include "views/GraphPainter.h"
#include "views/SampleTable.h"

#include <QPixmap>
#include <QPoint>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

struct tagDATAFILEINFO;

class CAccelSensorGraphView : public QuorvelView, public IAccelSensorGraphView
{
    Q_OBJECT
public:
    explicit CAccelSensorGraphView(platform::Document* document = nullptr, QWidget* parent = nullptr);
    ~CAccelSensorGraphView() override;

    // The key table: every view of the viewer hands its keys here.
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
    void RebuildGraph() override;
    void ResetGraph() override;
    // Draws what a paint shows, without the magnifier, at the image's size (the client size
    // when the image is null); the marker is placed from the duration even without a recording.
    void RenderSnapshot(QImage& image) override;
    // The frame-to-sample table's entry for frame, or -1.
    int FindSampleForFrame(int frame) const override;

    void OnInitialUpdate() override;
    void OnUpdate(platform::View* sender, LPARAM hint, QObject* hintObject) override;

    void ZoomIn();
    void ZoomOut();

    // What the view shows now, for the report, the tests and the benchmark.
    unsigned GetZoom() const { return m_zoom; }
    int GetMarkerX() const { return m_markerX; }
    bool HasData() const { return m_hasData != 0; }
    bool IsMagnifying() const { return m_magnifier != 0; }
    const graph::GraphGeometry& GetGeometry() const { return m_geometry; }
    const graph::AxisCurves& GetCurves() const { return m_curves; }
    const graph::FrameSampleTable& GetSampleTable() const { return m_table; }
    // The panel texts a paint would draw now.
    graph::PanelTexts CurrentPanelTexts() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void OnLButtonDown(QPoint point);
    void OnLButtonUp();
    void OnMouseMove(QPoint point);
    void OnRButtonDown(QPoint point);
    void OnRButtonUp();
    void OnMouseWheel(int delta);

    // The static picture for a geometry: gradient, grid, scale, labels, and the curves and
    // extremes of the recording last rebuilt.
    void DrawStatic(
        QPainter& painter, const graph::GraphGeometry& geometry, const graph::AxisCurves& curves) const;
    void RebuildBackground();
    void SeekTo(std::int64_t frame);
    const tagDATAFILEINFO* CurrentRecord() const;
    std::optional<std::int64_t> SyncTimeOf(const tagDATAFILEINFO& record) const;
    graph::PanelTexts ComposePanel(bool snapshot) const;
    void PaintScene(QPainter& painter, bool snapshot);
    // A data file's times that cannot be converted are reported once per recording.
    void ReportConversionFailure();

    graph::FrameSampleTable m_table;
    int m_initialised = 0;
    int m_hasData = 0;
    int m_dragging = 0;
    int m_markerX = -1;
    QPixmap m_background;
    unsigned m_zoom = graph::kMinZoom;
    graph::GraphGeometry m_geometry;
    graph::AxisCurves m_curves;
    bool m_showExtremes = false; // the last rebuild drew the extremes of a recording's samples
    int m_magnifier = 0;
    QPoint m_cursor;

    // The recording the curves and the table were made for, with its converted times.
    int m_builtIndex = -1;
    std::optional<std::int64_t> m_syncMs;
    std::vector<graph::SampleTime> m_sampleTimes;
    QString m_reportedFor; // the recording whose times were reported as unreadable
};
