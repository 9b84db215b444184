// The mouse, through the driver's interrupt 33h function set.
#pragma once

#include <cstdint>

#include "pc/mousedrv.h"

struct MouseEvent {
  uint8_t event;    // condition bits: 1 moved, 2/4 left, 8/16 right, 32/64 middle pressed/released
  uint8_t buttons;  // bits 0-2 buttons held, bit 3 a Shift key, bits 4-7 shift flags (presses only)
  int16_t x, y;
  int16_t xcount, ycount;
  uint32_t time;  // ms of a press, 0 otherwise
};

struct TextCursor {
  uint16_t type, screen_mask, cursor_mask;
};

struct GraphicsCursor {
  uint8_t hotx, hoty;
  const void* mask;  // 64 bytes: screen mask, then cursor mask
};

class Mouse {
 public:
  Mouse();
  ~Mouse();

  void Enable();
  void Disable();
  void Show();
  void Hide();
  void xLimit(int min, int max);
  void yLimit(int min, int max);
  void MickToPix(int h, int v);
  void SetSpeedThreshold(unsigned t);
  void Position();
  int Pressed(int b);
  int Released(int b);
  int InBox(int x1, int y1, int x2, int y2);

  void Move(int x, int y);
  int GetVideoPage();
  void SetVideoPage(int p);
  void SetCursor(TextCursor& cursor);
  void SetCursor(GraphicsCursor& cursor);
  void Motion();
  void Exclude(int x1, int y1, int x2, int y2);
  static void SetClickThreshold(unsigned t);
  int MultiClick(int b);
  int DoubleClick(int b);
  void ClearClick(int b);
  void InstallHandler(unsigned mask, pc::MouseEventRoutine routine);
  void ClearHandler();
  void Save(int event, int buttons, int x, int y, int xcount, int ycount);
  void GetEvent();
  static void ClearEvent();
  static void ClearBuffer();
  // Class-wide state back to its initial values (for tests that construct
  // their own Mouse).
  static void ResetClassState();

  static uint8_t exists, enabled, visible, buttons, button;
  static int16_t x, y, xcount, ycount;
  static uint8_t hotx, hoty;
  static uint16_t oldeventmask;
  static pc::MouseEventRoutine oldevent;  // the routine found at start-up (its far address)
  static uint16_t clickThreshold;
  static uint8_t handlerInstalled;
  static uint8_t HeadPtr, TailPtr;
  static uint8_t event;

 private:
  MouseEvent queue_[8] = {};
  uint8_t eventmask_ = 0;
  pc::MouseEventRoutine routine_ = nullptr;
  uint8_t clicks_[3] = {};
  uint32_t last_press_[3] = {};
  uint8_t type_ = 0, major_ = 0, minor_ = 0, irq_ = 0;
};

// The event routine the driver calls.
void MouseHandler(const pc::MouseRegs& regs);

// The program's one mouse, constructed before the program's main runs.
extern Mouse& mouse;
