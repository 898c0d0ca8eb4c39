#pragma once
// Plain types, flags, event codes and result codes of the filter-graph layer. Values are the ones
// the player and its owners test for; codes that the shared WinTypes.h already declares are used
// from there.

#include "platform/WinTypes.h"

#include <QUuid>

namespace platform::media
{

// A class id names a kind of object that the class registry can create.
using Clsid = QUuid;

enum class PinDirection { Input = 0, Output = 1 };

// Graph states as the media control reports them.
enum class FilterState { Stopped = 0, Paused = 1, Running = 2 };

// Units of the positions that the seeking interface takes and returns.
enum class TimeFormat { MediaTime, Frame };

// Seeking capability bits.
constexpr DWORD AM_SEEKING_CanSeekAbsolute = 0x1;
constexpr DWORD AM_SEEKING_CanSeekForwards = 0x2;
constexpr DWORD AM_SEEKING_CanSeekBackwards = 0x4;
constexpr DWORD AM_SEEKING_CanGetCurrentPos = 0x8;
constexpr DWORD AM_SEEKING_CanGetStopPos = 0x10;
constexpr DWORD AM_SEEKING_CanGetDuration = 0x20;
constexpr DWORD AM_SEEKING_CanPlayBackwards = 0x40;

// Positioning flags of SetPositions.
constexpr DWORD AM_SEEKING_NoPositioning = 0x0;
constexpr DWORD AM_SEEKING_AbsolutePositioning = 0x1;
constexpr DWORD AM_SEEKING_RelativePositioning = 0x2;

// Rendering flag: end a stream only in a renderer that is already in the graph.
constexpr DWORD AM_RENDEREX_RENDERTOEXISTINGRENDERERS = 0x1;

// Graph event codes.
constexpr long EC_COMPLETE = 0x01;
constexpr long EC_USERABORT = 0x02;
constexpr long EC_ERRORABORT = 0x03;
constexpr long EC_OLE_EVENT = 0x18;

// Aspect ratio modes of the windowless renderer.
enum class AspectRatioMode { None = 0, LetterBox = 1 };

// Rendering modes of the video renderer.
enum class RenderingMode { Windowed = 1, Windowless = 2 };

// Results the layer makes besides those in WinTypes.h.
constexpr HRESULT VFW_S_STATE_INTERMEDIATE = 0x00040237;
constexpr HRESULT REGDB_E_CLASSNOTREG = MakeHResult(0x80040154u);
constexpr HRESULT VFW_E_UNKNOWN_FILE_TYPE = MakeHResult(0x80040240u);
constexpr HRESULT VFW_E_INVALID_FILE_FORMAT = MakeHResult(0x8004022Fu);
constexpr HRESULT VFW_E_CANNOT_LOAD_SOURCE_FILTER = MakeHResult(0x80040241u);
constexpr HRESULT VFW_E_NOT_IN_GRAPH = MakeHResult(0x8004025Fu);
constexpr HRESULT VFW_E_ALREADY_CONNECTED = MakeHResult(0x80040204u);
constexpr HRESULT VFW_E_NO_AUDIO_HARDWARE = MakeHResult(0x80040256u);
constexpr HRESULT VFW_E_NO_TIME_FORMAT = MakeHResult(0x80040262u);
constexpr HRESULT E_FILE_NOT_FOUND = MakeHResult(0x80070002u);

// Class ids of what the registry can make. The ffdshow decoder's id is listed so that asking
// for it behaves as on a machine where that optional decoder is not installed.
inline const Clsid CLSID_FilterGraph { QStringLiteral("{6b1a6c6e-2f0e-4d5b-9a43-1f5c3b1e0a01}") };
inline const Clsid CLSID_VideoMixingRenderer { QStringLiteral("{6b1a6c6e-2f0e-4d5b-9a43-1f5c3b1e0a02}") };
inline const Clsid CLSID_Colour { QStringLiteral("{6b1a6c6e-2f0e-4d5b-9a43-1f5c3b1e0a03}") };
inline const Clsid CLSID_AviSplitter { QStringLiteral("{6b1a6c6e-2f0e-4d5b-9a43-1f5c3b1e0a04}") };
inline const Clsid CLSID_DSoundRender { QStringLiteral("{6b1a6c6e-2f0e-4d5b-9a43-1f5c3b1e0a05}") };
inline const Clsid CLSID_FfdshowVideoDecoder { QStringLiteral("{04FE9017-F873-410E-871E-AB91661A4EF7}") };

} // namespace platform::media

namespace platform::media
{

using LONG_PTR = std::intptr_t;

// What a stream carries, as far as rendering is concerned.
enum class MediaKind { Other = 0, Video = 1, Audio = 2 };

} // namespace platform::media
