#include "views/AccelSensorGraphView.h"

#include "catalogue/QuorvelDoc.h"
#include "catalogue/TimeBase.h"
#include "platform/Application.h"
#include "platform/OleException.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

CAccelSensorGraphView::CAccelSensorGraphView(platform::Document* document, QWidget* parent)
    : QuorvelView(document, parent)
{
    // Every paint covers the whole client area from the background picture: nothing to erase.
    setAutoFillBackground(false);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    m_geometry = graph::GraphGeometry::FromClient(width(), height());
}

CAccelSensorGraphView::~CAccelSensorGraphView() = default;

void CAccelSensorGraphView::OnInitialUpdate()
{
    QuorvelView::OnInitialUpdate();
    RebuildBackground();
    m_initialised = 1;
}

void CAccelSensorGraphView::OnUpdate(platform::View*, LPARAM, QObject*)
{
    update();
}

const tagDATAFILEINFO* CAccelSensorGraphView::CurrentRecord() const
{
    const CQuorvelDoc* doc = GetDocument();
    if (!doc)
        return nullptr;
    const int index = doc->GetCurrentIndex();
    const auto& infos = doc->GetInfoArray();
    if (index < 0 || static_cast<std::size_t>(index) >= infos.size())
        return nullptr;
    return &infos[static_cast<std::size_t>(index)];
}

std::optional<std::int64_t> CAccelSensorGraphView::SyncTimeOf(const tagDATAFILEINFO& record) const
{
    const CQuorvelDoc* doc = GetDocument();
    if (doc && doc->GetCurrentIndex() == m_builtIndex)
        return m_syncMs;
    try {
        return TimeBase::GetInstantMs(record.syncTime);
    } catch (const platform::OleException&) {
        return std::nullopt;
    }
}

void CAccelSensorGraphView::DrawStatic(
    QPainter& painter, const graph::GraphGeometry& geometry, const graph::AxisCurves& curves) const
{
    graph::DrawBackground(painter, geometry, m_zoom);
    graph::DrawCurves(painter, curves, m_showExtremes);
}

void CAccelSensorGraphView::RebuildBackground()
{
    m_geometry = graph::GraphGeometry::FromClient(width(), height());
    if (m_geometry.width <= 0 || m_geometry.height <= 0) {
        m_background = QPixmap();
        return;
    }
    m_background = QPixmap(m_geometry.width, m_geometry.height);
    QPainter painter(&m_background);
    DrawStatic(painter, m_geometry, m_curves);
}

void CAccelSensorGraphView::ReportConversionFailure()
{
    const CQuorvelDoc* doc = GetDocument();
    const QString key = QString::number(doc ? doc->GetCurrentIndex() : -1) + QLatin1Char('|')
        + (doc ? doc->GetCurrentPath() : QString());
    if (key == m_reportedFor)
        return;
    m_reportedFor = key;
    platform::Application::ReportException(QString::fromUtf8("데이터 파일의 시간을 변환할 수 없습니다."));
}

void CAccelSensorGraphView::RebuildGraph()
{
    CQuorvelDoc* doc = GetDocument();
    const tagDATAFILEINFO* record = CurrentRecord();
    if (!record) {
        // Without a current recording the table keeps its contents.
        m_curves = graph::AxisCurves();
        m_showExtremes = false;
        m_builtIndex = -1;
        RebuildBackground();
        update();
        return;
    }

    m_table.clear();
    m_curves = graph::AxisCurves();
    m_sampleTimes.clear();
    m_syncMs.reset();
    m_showExtremes = false;
    m_builtIndex = doc->GetCurrentIndex();
    if (record->loaded && !record->samples.empty()) {
        m_hasData = 1;
        m_showExtremes = true;
        bool failed = false;
        try {
            m_syncMs = TimeBase::GetInstantMs(record->syncTime);
        } catch (const platform::OleException&) {
            failed = true;
        }
        if (m_syncMs) {
            int failures = 0;
            m_sampleTimes = graph::ConvertSampleTimes(record->samples, &failures);
            failed = failed || failures > 0;
            m_geometry = graph::GraphGeometry::FromClient(width(), height());
            const std::int64_t frameTime = doc->GetFrameTime();
            // A recording without a frame time has no frames to plot against.
            if (frameTime > 0) {
                m_curves = graph::ComputeCurves(m_geometry, m_zoom, *m_syncMs, doc->GetDuration() / 10000,
                    record->samples, m_sampleTimes);
            }
            m_table = graph::BuildFrameSampleTable(m_sampleTimes, *m_syncMs, frameTime, doc->GetFrameCount());
        }
        if (failed)
            ReportConversionFailure();
    }
    RebuildBackground();
    update();
}

void CAccelSensorGraphView::ResetGraph()
{
    m_table.clear();
    m_zoom = graph::kMinZoom;
    m_markerX = -1;
    m_hasData = 0;
    m_curves = graph::AxisCurves();
    m_showExtremes = false;
    m_builtIndex = -1;
    m_syncMs.reset();
    m_sampleTimes.clear();
    m_reportedFor.clear();
    RebuildBackground();
    update();
}

int CAccelSensorGraphView::FindSampleForFrame(int frame) const
{
    const auto it = m_table.find(frame);
    return it == m_table.end() ? -1 : it->second;
}

graph::PanelTexts CAccelSensorGraphView::ComposePanel(bool snapshot) const
{
    const CQuorvelDoc* doc = GetDocument();
    graph::PanelInput in;
    if (!doc)
        return graph::ComposePanel(in);
    in.position = doc->GetCurrentFrame();
    in.frameCount = doc->GetFrameCount();
    in.frameTime = doc->GetFrameTime();
    const tagDATAFILEINFO* record = CurrentRecord();
    in.showFrame = snapshot || record;
    // A snapshot shows the values of the position only for a recording with samples.
    if (!record || (snapshot && !m_hasData))
        return graph::ComposePanel(in);
    in.record = record;

    if (m_hasData) {
        const int sample = FindSampleForFrame(static_cast<int>(in.position));
        if (sample >= 0 && static_cast<std::size_t>(sample) < record->samples.size())
            in.sample = &record->samples[static_cast<std::size_t>(sample)];
    }
    if (record->loaded) {
        const IMainFrame* frame = GetMainFrame(this);
        if (frame) {
            if (const IMapView* map = frame->GetMapView())
                in.fixIndex = map->FindFixForFrame(static_cast<int>(in.position));
            if (IMediaPlayView* video = frame->GetMediaPlayViewLink()) {
                // The picture on show: pane 0's in the grid, else the single view's (its time
                // counts only while it shows the position's frame: ComposePanel).
                std::int64_t time = 0;
                const int pane = video->IsMultiView() ? 0 : IMediaPlayView::kSingleView;
                if (SUCCEEDED(video->GetMediaTime(pane, &time)))
                    in.mediaTime = time;
            }
        }
        in.syncMs = SyncTimeOf(*record);
    }
    return graph::ComposePanel(in);
}

graph::PanelTexts CAccelSensorGraphView::CurrentPanelTexts() const
{
    return ComposePanel(false);
}

void CAccelSensorGraphView::PaintScene(QPainter& painter, bool snapshot)
{
    const CQuorvelDoc* doc = GetDocument();
    const graph::GraphGeometry geometry = snapshot
        ? graph::GraphGeometry::FromClient(painter.device()->width(), painter.device()->height())
        : m_geometry;

    int markerX = m_markerX;
    if (doc && (snapshot || CurrentRecord())) {
        markerX = graph::MarkerX(geometry, doc->GetCurrentFrame(), doc->GetFrameTime(), doc->GetDuration())
                      .value_or(-1);
    }
    if (!snapshot)
        m_markerX = markerX;

    if (!m_background.isNull() && m_background.size() == QSize(geometry.width, geometry.height)) {
        painter.drawPixmap(0, 0, m_background);
    } else {
        // A size the background was not made for (a snapshot of another size, or a paint
        // before the first rebuild): the static picture is drawn for it here.
        graph::AxisCurves curves;
        const tagDATAFILEINFO* record = CurrentRecord();
        if (doc && record && m_syncMs && doc->GetCurrentIndex() == m_builtIndex && doc->GetFrameTime() > 0) {
            curves = graph::ComputeCurves(
                geometry, m_zoom, *m_syncMs, doc->GetDuration() / 10000, record->samples, m_sampleTimes);
        }
        curves.maxima = m_curves.maxima;
        curves.minima = m_curves.minima;
        DrawStatic(painter, geometry, curves);
    }

    graph::DrawPanel(painter, ComposePanel(snapshot));
    if (markerX > 0)
        graph::DrawMarker(painter, geometry, markerX);
}

void CAccelSensorGraphView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!m_magnifier) {
        PaintScene(painter, false);
        return;
    }
    // The magnifier enlarges the window as just painted, so the scene is composed first.
    QImage scene(size(), QImage::Format_RGB32);
    {
        QPainter scenePainter(&scene);
        PaintScene(scenePainter, false);
    }
    painter.drawImage(0, 0, scene);
    graph::DrawMagnifier(painter, scene, m_cursor.x(), m_cursor.y());
}

void CAccelSensorGraphView::RenderSnapshot(QImage& image)
{
    if (image.isNull())
        image = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return;
    QPainter painter(&image);
    PaintScene(painter, true);
}

void CAccelSensorGraphView::resizeEvent(QResizeEvent* event)
{
    QuorvelView::resizeEvent(event);
    m_geometry = graph::GraphGeometry::FromClient(width(), height());
    if (m_initialised)
        RebuildGraph();
}

void CAccelSensorGraphView::SeekTo(std::int64_t frame)
{
    CQuorvelDoc* doc = GetDocument();
    if (!doc)
        return;
    doc->SetCurrentFrame(frame);
    update();
    doc->UpdateAllViews(this);
}

void CAccelSensorGraphView::OnLButtonDown(QPoint point)
{
    // Qt keeps sending the mouse to the widget the button went down in, inside or not.
    if (!m_geometry.HitTest(point.x(), point.y()))
        return;
    const CQuorvelDoc* doc = GetDocument();
    const std::optional<std::int64_t> frame
        = graph::SeekFrameForX(m_geometry, point.x(), doc ? doc->GetFrameCount() : 0);
    if (!frame)
        return;
    SeekTo(*frame);
    m_dragging = 1;
}

void CAccelSensorGraphView::OnLButtonUp()
{
    m_dragging = 0;
}

void CAccelSensorGraphView::OnMouseMove(QPoint point)
{
    m_cursor = point;
    if (m_dragging && m_geometry.HitTest(point.x(), point.y())) {
        const CQuorvelDoc* doc = GetDocument();
        if (const auto frame = graph::SeekFrameForX(m_geometry, point.x(), doc ? doc->GetFrameCount() : 0))
            SeekTo(*frame);
    }
    if (m_magnifier)
        repaint();
}

void CAccelSensorGraphView::OnRButtonDown(QPoint point)
{
    m_cursor = point;
    m_magnifier = 1;
    repaint();
}

void CAccelSensorGraphView::OnRButtonUp()
{
    m_magnifier = 0;
    repaint();
}

void CAccelSensorGraphView::OnMouseWheel(int delta)
{
    if (delta > 0)
        ZoomIn();
    else
        ZoomOut();
}

void CAccelSensorGraphView::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(point);
    else if (event->button() == Qt::RightButton)
        OnRButtonDown(point);
    QuorvelView::mousePressEvent(event);
}

void CAccelSensorGraphView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        OnLButtonUp();
    else if (event->button() == Qt::RightButton)
        OnRButtonUp();
    QuorvelView::mouseReleaseEvent(event);
}

void CAccelSensorGraphView::mouseMoveEvent(QMouseEvent* event)
{
    OnMouseMove(event->position().toPoint());
    QuorvelView::mouseMoveEvent(event);
}

void CAccelSensorGraphView::wheelEvent(QWheelEvent* event)
{
    OnMouseWheel(event->angleDelta().y());
    event->accept();
}

void CAccelSensorGraphView::ZoomIn()
{
    m_zoom = graph::ZoomedIn(m_zoom);
    RebuildGraph();
    update();
}

void CAccelSensorGraphView::ZoomOut()
{
    m_zoom = graph::ZoomedOut(m_zoom);
    RebuildGraph();
    update();
}

void CAccelSensorGraphView::OnKeyDown(UINT vk, UINT repeat, UINT flags)
{
    const IMainFrame* frame = GetMainFrame(this);
    const CQuorvelDoc* doc = GetDocument();
    const std::int64_t position = doc ? doc->GetCurrentFrame() : 0;
    const std::int64_t frameCount = doc ? doc->GetFrameCount() : 0;

    switch (vk) {
    case VK_SPACE:
        if (IMediaPlayView* video = frame ? frame->GetMediaPlayViewLink() : nullptr;
            video && !video->IsMultiView()) {
            const PlayViewState state = video->GetPlayState();
            if (state == PlayViewPaused || state == PlayViewStopped)
                video->StartPlayback();
            else if (state == PlayViewPlaying)
                video->PausePlayback();
        }
        break;
    case VK_PRIOR:
    case VK_ADD:
        ZoomIn();
        break;
    case VK_NEXT:
    case VK_SUBTRACT:
        ZoomOut();
        break;
    case VK_END:
        SeekTo(frameCount);
        break;
    case VK_HOME:
        SeekTo(0);
        break;
    case VK_LEFT:
        if (position > 0)
            SeekTo(position - 1);
        break;
    case VK_RIGHT:
        if (position < frameCount)
            SeekTo(position + 1);
        break;
    case VK_UP:
    case VK_DOWN:
        if (IPlayControlView* bar = frame ? frame->GetPlayControlViewLink() : nullptr)
            bar->OnKeyDown(vk, repeat, flags);
        break;
    case VK_DELETE:
        if (IPlayControlView* bar = frame ? frame->GetPlayControlViewLink() : nullptr)
            bar->ToggleMute();
        break;
    default:
        break;
    }
    QuorvelView::OnKeyDown(vk, repeat, flags);
}
