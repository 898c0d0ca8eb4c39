/*
 * Ids shared by menus, accelerators and the CommandMap entries that answer them; each is nonzero,
 * since CommandId reads 0 as no command, and no two are equal.
 */
#pragma once
// Command ids of the viewer's menus and accelerators, declared once with their numbers.

#include "platform/WinTypes.h"

// The framework's standard commands.
constexpr UINT ID_FILE_NEW = 57600;
constexpr UINT ID_FILE_OPEN = 57601;
constexpr UINT ID_FILE_SAVE = 57603;
constexpr UINT ID_FILE_PRINT_SETUP = 57606;
constexpr UINT ID_FILE_PRINT = 57607;
constexpr UINT ID_FILE_PRINT_PREVIEW = 57609;
constexpr UINT ID_EDIT_COPY = 57634;
constexpr UINT ID_EDIT_CUT = 57635;
constexpr UINT ID_EDIT_PASTE = 57637;
constexpr UINT ID_EDIT_UNDO = 57643;
constexpr UINT ID_APP_ABOUT = 57664;
constexpr UINT ID_APP_EXIT = 57665;
constexpr UINT ID_NEXT_PANE = 57680;
constexpr UINT ID_PREV_PANE = 57681;

// Menu 128, the main frame's caption menus.
constexpr UINT ID_SELECT_FOLDER = 32791;
constexpr UINT ID_RECORDER_SETTINGS = 32922;
constexpr UINT ID_PLAY = 32787;
constexpr UINT ID_REVERSE_PLAY = 32788;
constexpr UINT ID_PAUSE = 32790;
// The six speeds take consecutive ids, 32887 to 32892, so one OnRange can cover them all and hand
// each call its id.
constexpr UINT ID_SPEED_1X = 32887;
constexpr UINT ID_SPEED_2X = 32888;
constexpr UINT ID_SPEED_4X = 32889;
constexpr UINT ID_SPEED_8X = 32890;
constexpr UINT ID_SPEED_16X = 32891;
constexpr UINT ID_SPEED_32X = 32892;
// Frame stepping, start, end and continuous play run consecutively from 32874 to 32878.
constexpr UINT ID_FRAME_FORWARD = 32874;
constexpr UINT ID_FRAME_BACK = 32875;
constexpr UINT ID_GO_START = 32876;
constexpr UINT ID_GO_END = 32877;
constexpr UINT ID_CONTINUOUS_PLAY = 32878;
// Numeric order here is not grid order: 16 (32802) comes before 9 (32803) and 25 (32804).
constexpr UINT ID_SINGLE_VIEW = 32800;
constexpr UINT ID_MULTI_VIEW_4 = 32801;
constexpr UINT ID_MULTI_VIEW_16 = 32802;
constexpr UINT ID_MULTI_VIEW_9 = 32803;
constexpr UINT ID_MULTI_VIEW_25 = 32804;
constexpr UINT ID_SAVE_IMAGE = 32806;
constexpr UINT ID_NAVER_MAP = 32810;
constexpr UINT ID_GOOGLE_MAP = 32811;
constexpr UINT ID_EXPORT_GPX = 32812;
constexpr UINT ID_POSITION_DISPLAY_ON = 32816;
constexpr UINT ID_POSITION_DISPLAY_OFF = 32817;
constexpr UINT ID_SOFTWARE_UPDATE = 32895;

// Menu 140, the recordings list's context menu.
constexpr UINT ID_CONTENT_PLAY = 32905;
constexpr UINT ID_CONTENT_COPY = 32906;
constexpr UINT ID_CONTENT_DELETE = 32907;
constexpr UINT ID_CONTENT_SELECT_ALL = 32909;
constexpr UINT ID_CONTENT_DESELECT_ALL = 32910;

// Menu 141, the video view's and the panes' context menu.
constexpr UINT ID_VIEW_ORIGINAL_IMAGE = 32837;
// The media layouts 4, 9, 16 and 25 run 32861 to 32864 in grid order, while the single view sits
// apart at 32856.
constexpr UINT ID_MEDIA_SINGLE_VIEW = 32856;
constexpr UINT ID_MEDIA_MULTI_VIEW_4 = 32861;
constexpr UINT ID_MEDIA_MULTI_VIEW_9 = 32862;
constexpr UINT ID_MEDIA_MULTI_VIEW_16 = 32863;
constexpr UINT ID_MEDIA_MULTI_VIEW_25 = 32864;
constexpr UINT ID_MEDIA_SAVE_IMAGE = 32865;

// Menu 143, the captured-frame viewer's context menu.
constexpr UINT ID_IMAGE_SAVE = 32833;
constexpr UINT ID_IMAGE_CLOSE = 32835;
