// kuvWndProc: the one handler of the main window's messages. It creates
// and lays out the controls' places, paints the slider labels and the
// panel, answers every button and menu command, moves the sliders, queues
// dropped files, counts the audio device's done notices down and ends the
// program in order. It runs on the UI thread and never waits for a worker.
#pragma once

#include "ui/window_host.h"
#include "ui/window_messages.h"

namespace vz {

long kuvWndProc(WindowHost& hWnd, unsigned message, WParam wParam, LParam lParam);

// The sliders' current positions, for the host and for tests.
int SliderPosition(int slider);

// The convert flag for files dropped at (x, y): over the Play button 0,
// over the Convert button 1, elsewhere by the selected action (`openPlay`).
// The buttons' own edges count as elsewhere.
int DropConvertFlag(int x, int y, int openPlay);

}  // namespace vz
