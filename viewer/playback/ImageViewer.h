#pragma once
// The captured-frame viewer: a small modal skinned window showing one captured video frame at its
// own pixel size with a 6-pixel margin, whose right-button menu saves the frame as a JPEG file
// (asking for the folder each time) or closes the window.
//
// The caller owns the image: it sets it before DoModal and keeps it alive until the viewer has
// closed; the viewer neither copies nor releases it.

#include "platform/Command.h"
#include "skin/SkinDialog.h"

#include <cstdint>
#include <memory>

class QImage;
class QMenu;

class CImageViewer : public CSkinDialog, public platform::CommandTarget
{
    Q_OBJECT
public:
    static constexpr UINT IDD = 106;
    static constexpr UINT kMenuId = 143;
    // Space between the picture and the window's edges on every side.
    static constexpr int kMargin = 6;

    // parent may be null; the viewer finds the document through the frame parent sits in.
    explicit CImageViewer(QWidget* parent = nullptr);
    ~CImageViewer() override;

    void SetImage(const QImage* image);
    void SetFrameNumber(std::int64_t frame) { m_frameNumber = frame; }
    const QImage* GetImage() const { return m_image; }
    std::int64_t GetFrameNumber() const { return m_frameNumber; }

    // Menu commands: saves the frame into a folder the user picks; closes the viewer as OK.
    void OnSaveImage();
    void OnCloseViewer();
    // Shows the viewer's menu at the cursor.
    void OnRButtonDown(UINT flags, QPoint point);

    BOOL PreTranslateMessage(platform::Msg& msg) override;

    // The right-button menu ("IMAGE MENU").
    QMenu* ImageMenu() const { return m_menu.get(); }

protected:
    BOOL OnInitDialog() override;
    void OnPaint(QPainter& painter) override;
    void DoDataExchange(platform::DataExchange& dx) override;

private:
    // Makes the client area the picture plus the margin on every side, keeping the top-left corner.
    void FitToImage();

    const QImage* m_image = nullptr;
    std::int64_t m_frameNumber = 0;
    std::unique_ptr<QMenu> m_menu;
};
