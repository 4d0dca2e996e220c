// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the wiring diagram material (page drawings, relay and module pictures,
// connection points) and writes it as the diagram database Lintrace reads.
//
//   kv_diagram_dbgen <output.db>
//
// The file is written beside the target and renamed over it at the end, so an
// interrupted build never leaves half a database.
#include <cairo.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// ---- page geometry (pixels of the page drawing) ----
constexpr int kPageW = 4200;
// Together with kPageW, the page is 4200 by 2970 pixels, a side ratio of about 1.414 in landscape.
constexpr int kPageH = 2970;
// Terminals are spread evenly over the 2060 pixels from kStripTop to kStripBottom; see TerminalY.
constexpr int kStripTop = 400;
constexpr int kStripBottom = 2460;
constexpr int kTerminalX = 960;    // left edge of a terminal block
constexpr int kTerminalW = 120;
// kConnX is 1080. It is stored as the X of every connection point, where a field device picture's
// left edge is placed.
constexpr int kConnX = kTerminalX + kTerminalW;  // where the field wire leaves
// Module and relay pictures are 1110 by 240 pixels; their wire runs on y = 120, half of kModuleH,
// which is the DY written for every picture.
constexpr int kModuleW = 1110;     // field side picture: wire, symbol, wire to the rail
constexpr int kModuleH = 240;
// kRailX is 2180, exactly kConnX plus the 1100 pixels from a picture's terminal end to its rail
// dot, so a picture placed at a connection point ends on the rail.
constexpr int kRailX = kConnX + 1100;
// These two caption offsets are written to every Pages row as DXConnectionCaption and
// DYConnectionCaption.
constexpr int kCaptionDX = 1660;   // caption centre, right of the return rail
constexpr int kCaptionDY = -36;    // caption top: the text sits on the wire's line
// One cover sheet plus the four terminal pages of kKinds; DrawFrame prints "n of 5".
constexpr int kSheets = 5;

const char* kFont = "Arial";

// One terminal page. Name serves both as the page's PageName and as the name of the table that
// lists its field devices.
struct PageKind {
  const char* Name;       // page and module table name
  const char* Title;      // heading
  const char* Prefix;     // terminal names DO1, DI1, ...
  int Terminals;
  const char* Rail;       // return conductor
  const char* RailNote;
};

// The order here gives the sheet order: pages 2 to 5, after the cover.
const PageKind kKinds[] = {
    {"DigitalOutputs", "Digital outputs", "DO", 8, "N", "neutral"},
    {"DigitalInputs", "Digital inputs", "DI", 8, "COM", "input common"},
    {"AnalogueInputs", "Analogue inputs", "AI", 8, "GND", "analogue ground"},
    {"AnalogueOutputs", "Analogue outputs", "AO", 4, "0 V", "signal ground"},
};

// ---- drawing helpers ----

void Text(cairo_t* cr, double x, double y, const std::string& s, double size, bool bold = false,
          int align = -1 /* -1 left, 0 centre, 1 right */) {
  cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL, bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t te;
  cairo_text_extents(cr, s.c_str(), &te);
  // The text is measured first so it can be aligned on its advance width: centred text 100 pixels
  // wide at x = 500 starts at 450, and right-aligned text at that x starts at 400.
  double left = align < 0 ? x : (align == 0 ? x - te.x_advance / 2 : x - te.x_advance);
  cairo_move_to(cr, left, y);  // y is the baseline
  cairo_show_text(cr, s.c_str());
}

void Line(cairo_t* cr, double x1, double y1, double x2, double y2, double w = 5) {
  // The width is set on every call because cairo keeps it as context state between strokes.
  cairo_set_line_width(cr, w);
  cairo_move_to(cr, x1, y1);
  cairo_line_to(cr, x2, y2);
  cairo_stroke(cr);
}

void Rect(cairo_t* cr, double x, double y, double w, double h, double lw = 5, bool fillWhite = true) {
  cairo_rectangle(cr, x, y, w, h);
  // The fill covers whatever was drawn below the outline with white. The source is then set back
  // to black, so the stroke and later drawing are black whatever colour was current.
  if (fillWhite) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
  }
  cairo_set_line_width(cr, lw);
  cairo_stroke(cr);
}

void Circle(cairo_t* cr, double x, double y, double r, double lw = 5, bool fillWhite = true) {
  // A new sub-path keeps the arc from being joined by a straight line to the current point.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x, y, r, 0, 2 * M_PI);
  if (fillWhite) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
  }
  cairo_set_line_width(cr, lw);
  cairo_stroke(cr);
}

void Dot(cairo_t* cr, double x, double y, double r = 12) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x, y, r, 0, 2 * M_PI);
  // The dot is filled with the current source colour, black after Rect or Circle.
  cairo_fill(cr);
}

void Dashed(cairo_t* cr, bool on) {
  if (on) {
    // Dashes are 28 pixels on and 16 off. The dash stays in the context until it is turned off, so
    // every call with true is followed by one with false.
    double d[] = {28, 16};
    cairo_set_dash(cr, d, 2, 0);
  } else {
    cairo_set_dash(cr, nullptr, 0, 0);
  }
}

cairo_surface_t* NewSurface(int w, int h, bool opaque) {
  // An ARGB32 surface starts fully transparent. Pages ask for opaque white, while module pictures
  // stay transparent so that only their lines cover the page.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(s);
  if (opaque) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
  }
  cairo_destroy(cr);
  return s;
}

// Stream callback for cairo's PNG writer: it appends each chunk of encoded bytes to the
// std::string passed as the closure.
cairo_status_t AppendPng(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

std::string ToPng(cairo_surface_t* s) {
  std::string out;
  // The PNG is encoded into memory so that its bytes can be bound as a BLOB.
  cairo_surface_write_to_png_stream(s, AppendPng, &out);
  return out;
}

int TerminalY(int terminals, int i) {
  // Returns the centre of terminal i's equal share of the strip. With 8 terminals the pitch is
  // 257.5, so terminal 0 sits at 528.75, rounded to 529, and terminal 7 at 2331. With 4 terminals
  // terminal 0 sits at 657.5, which lround makes 658.
  double pitch = static_cast<double>(kStripBottom - kStripTop) / terminals;
  return static_cast<int>(std::lround(kStripTop + pitch * (i + 0.5)));
}

// ---- the sheet frame, grid references and title block ----

void DrawFrame(cairo_t* cr, int sheet, const std::string& title) {
  cairo_set_source_rgb(cr, 0, 0, 0);
  // An outer border and a heavier inner border; the 50-pixel band between them holds the grid
  // references.
  Rect(cr, 50, 50, kPageW - 100, kPageH - 100, 4, false);
  Rect(cr, 100, 100, kPageW - 200, kPageH - 200, 7, false);
  // Grid references, as on every drawing sheet: columns 1-8, rows A-F.
  for (int c = 0; c < 8; ++c) {
    // The inner frame is 4000 pixels wide, so each column is 500 wide; column 2 begins at x = 600.
    double x0 = 100 + (kPageW - 200) * c / 8.0, x1 = 100 + (kPageW - 200) * (c + 1) / 8.0;
    // The first column has no divider tick, because its left edge is the frame corner.
    if (c) {
      Line(cr, x0, 50, x0, 100, 3);
      Line(cr, x0, kPageH - 100, x0, kPageH - 50, 3);
    }
    Text(cr, (x0 + x1) / 2, 88, std::to_string(c + 1), 36, false, 0);
    Text(cr, (x0 + x1) / 2, kPageH - 62, std::to_string(c + 1), 36, false, 0);
  }
  for (int r = 0; r < 6; ++r) {
    // The inner height of 2770 splits into six rows of about 461.7 pixels.
    double y0 = 100 + (kPageH - 200) * r / 6.0, y1 = 100 + (kPageH - 200) * (r + 1) / 6.0;
    if (r) {
      Line(cr, 50, y0, 100, y0, 3);
      Line(cr, kPageW - 100, y0, kPageW - 50, y0, 3);
    }
    std::string l(1, static_cast<char>('A' + r));
    // The 13 pixels move the baseline down so that the 36-point letter sits about centred on the
    // row.
    Text(cr, 75, (y0 + y1) / 2 + 13, l, 36, false, 0);
    Text(cr, kPageW - 75, (y0 + y1) / 2 + 13, l, 36, false, 0);
  }
  // Title block, bottom right.
  const double bx = kPageW - 100 - 1500, by = kPageH - 100 - 330, bw = 1500, bh = 330;
  Rect(cr, bx, by, bw, bh, 7, false);
  Line(cr, bx, by + 110, bx + bw, by + 110, 4);
  Line(cr, bx, by + 220, bx + bw, by + 220, 4);
  Line(cr, bx + 1000, by + 110, bx + 1000, by + bh, 4);
  Text(cr, bx + 30, by + 45, "Title", 28);
  Text(cr, bx + 30, by + 95, title, 50, true);
  Text(cr, bx + 30, by + 155, "Device", 28);
  Text(cr, bx + 30, by + 200, "RDC210 / RDC260 evaporator controller", 40);
  Text(cr, bx + 1030, by + 155, "Sheet", 28);
  Text(cr, bx + 1030, by + 200, std::to_string(sheet) + " of " + std::to_string(kSheets), 40, true);
  Text(cr, bx + 30, by + 265, "Drawn by", 28);
  Text(cr, bx + 30, by + 310, "Kelvanto wiring diagram generator", 40);
  Text(cr, bx + 1030, by + 265, "Drawing no.", 28);
  Text(cr, bx + 1030, by + 310, "KV-E-00" + std::to_string(sheet), 40, true);
}

// ---- field side symbols (module and relay pictures) ----

enum class Symbol { Coil, Solenoid, Contact, Actuator, Motor, NtcSensor, PtSensor, Transmitter, VoltageSource,
                    CurrentSource, Feedback };

struct ModuleArt {
  Symbol Sym;
  std::string Tag;       // device tag above the symbol
  std::string Note;      // what it is, below the symbol
  std::string Signal;    // signal on the input wire
  std::string Inner;     // text inside the symbol
};

// Draws a field device between x = 0 (terminal) and x = 1100 (return rail), its wire
// on y = 120.
void DrawModuleArt(cairo_t* cr, const ModuleArt& a) {
  // The symbol is centred at x = 560 on the wire line. left and right mark where each symbol meets
  // the wire, and every case sets them to its own outline.
  const double y = 120, cx = 560;
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  double left = cx - 90, right = cx + 90;  // where the symbol meets the wire
  switch (a.Sym) {
    case Symbol::Coil:
    case Symbol::Solenoid: {
      Rect(cr, cx - 80, y - 45, 160, 90);
      left = cx - 80, right = cx + 80;
      if (a.Sym == Symbol::Solenoid) {
        // Electromechanical drive with the valve it works, linked by a dashed line.
        Line(cr, cx - 80, y + 45, cx + 80, y - 45, 4);
        Dashed(cr, true);
        Line(cr, cx + 80, y - 20, cx + 200, y - 20, 4);
        Dashed(cr, false);
        cairo_move_to(cr, cx + 200, y - 70);
        cairo_line_to(cr, cx + 320, y + 30);
        cairo_line_to(cr, cx + 320, y - 70);
        cairo_line_to(cr, cx + 200, y + 30);
        cairo_close_path(cr);
        cairo_set_line_width(cr, 5);
        cairo_stroke(cr);
      } else {
        // Coil terminals A1 and A2 are printed just outside the box, right-aligned on the left and
        // left-aligned on the right.
        Text(cr, cx - 95, y - 8, "A1", 28, false, 1);
        Text(cr, cx + 95, y - 8, "A2", 28, false, -1);
      }
      break;
    }
    case Symbol::Contact: {
      // Normally open contact.
      left = cx - 70, right = cx + 70;
      // An open contact: a short upright stop at the right and a blade lifted from the left end
      // that does not reach it.
      Line(cr, cx + 70, y, cx + 70, y - 40, 5);
      Line(cr, cx - 70, y, cx + 85, y - 60, 5);
      break;
    }
    case Symbol::Actuator:
    case Symbol::Feedback: {
      Rect(cr, cx - 130, y - 80, 260, 160);
      left = cx - 130, right = cx + 130;
      // The label is set left of centre to leave room for the motor circle at cx + 85.
      Text(cr, cx - 20, y + 18, a.Inner, 52, true, 0);
      Circle(cr, cx + 85, y, 32, 4);
      Text(cr, cx + 85, y + 13, "M", 34, true, 0);
      if (a.Sym == Symbol::Feedback) {
        // The position feedback arrow points back to the controller.
        Line(cr, cx - 150, y - 40, cx - 230, y - 40, 4);
        Line(cr, cx - 230, y - 40, cx - 200, y - 58, 4);
        Line(cr, cx - 230, y - 40, cx - 200, y - 22, 4);
      }
      break;
    }
    case Symbol::Motor: {
      Circle(cr, cx, y, 80);
      left = cx - 80, right = cx + 80;
      Text(cr, cx, y + 10, "M", 64, true, 0);
      Text(cr, cx, y + 55, "EC", 30, false, 0);
      break;
    }
    case Symbol::NtcSensor:
    case Symbol::PtSensor: {
      Rect(cr, cx - 90, y - 32, 180, 64);
      left = cx - 90, right = cx + 90;
      // Temperature-dependent resistor: the slanted line with its bent foot.
      Line(cr, cx - 110, y + 60, cx + 90, y - 60, 4);
      Line(cr, cx - 110, y + 60, cx - 150, y + 60, 4);
      Text(cr, cx + 105, y - 50, a.Sym == Symbol::NtcSensor ? "-t\u00B0" : "+t\u00B0", 34, true, -1);
      break;
    }
    case Symbol::Transmitter: {
      Circle(cr, cx, y, 78);
      left = cx - 78, right = cx + 78;
      Line(cr, cx - 78, y, cx + 78, y, 3);
      Text(cr, cx, y - 14, a.Inner, 42, true, 0);
      Text(cr, cx, y + 50, "~", 42, false, 0);
      break;
    }
    case Symbol::VoltageSource:
    case Symbol::CurrentSource: {
      Circle(cr, cx, y, 70);
      left = cx - 70, right = cx + 70;
      if (a.Sym == Symbol::VoltageSource) {
        Line(cr, cx, y - 70, cx, y + 70, 4);  // a line across the current path: source of voltage
        Text(cr, cx - 35, y - 20, "+", 40, true, 0);
      } else {
        Line(cr, cx - 70, y, cx + 70, y, 4);  // the path through the circle: source of current
        Line(cr, cx - 40, y - 30, cx + 30, y - 30, 4);
        Line(cr, cx + 30, y - 30, cx + 12, y - 42, 4);
        Line(cr, cx + 30, y - 30, cx + 12, y - 18, 4);
      }
      break;
    }
  }
  // Wires: from the terminal to the symbol and on to the return rail.
  Line(cr, 0, y, left, y, 5);
  Line(cr, right, y, 1100, y, 5);
  // The dot at x = 1100 is where the picture joins the return rail once it is placed at kConnX.
  Dot(cr, 1100, y, 11);
  // Empty strings draw nothing, so legend entries and relays leave out these labels.
  if (!a.Signal.empty()) Text(cr, 200, y - 18, a.Signal, 34, false, 0);
  if (!a.Tag.empty()) Text(cr, cx, 34, a.Tag, 40, true, 0);
  if (!a.Note.empty()) Text(cr, cx, 232, a.Note, 30, false, 0);
}

std::string ArtPng(const ModuleArt& a) {
  // The surface is transparent, so the picture can lie over the page drawing.
  cairo_surface_t* s = NewSurface(kModuleW, kModuleH, false);
  cairo_t* cr = cairo_create(s);
  DrawModuleArt(cr, a);
  cairo_destroy(cr);
  std::string png = ToPng(s);
  cairo_surface_destroy(s);
  return png;
}

// ---- controller side of a terminal page ----

void DrawControllerSide(cairo_t* cr, const PageKind& k) {
  // The controller's box runs from 340 to 2480, just beyond the first and last terminals.
  const int top = kStripTop - 60, bottom = kStripBottom + 20;
  // The controller, dashed as equipment drawn elsewhere.
  Dashed(cr, true);
  // The box is 960 + 60 - 220 = 800 wide, so its dashed right edge passes through the middle of
  // the terminal blocks.
  Rect(cr, 220, top, kTerminalX + kTerminalW / 2 - 220, bottom - top, 5, false);
  Dashed(cr, false);
  Text(cr, 250, top - 20, "RDC210 controller", 44, true);
  Text(cr, kConnX, kStripTop - 90, "X", 44, true, 0);
  // The return rail on the field side.
  const int y0 = TerminalY(k.Terminals, 0), y1 = TerminalY(k.Terminals, k.Terminals - 1);
  Line(cr, kRailX, y0 - 100, kRailX, y1 + 60, 7);
  Text(cr, kRailX, y0 - 120, k.Rail, 52, true, 0);
  Text(cr, kRailX + 20, y1 + 100, k.RailNote, 32, false, -1);
  // Outputs draw the internal phase L from above the first terminal. Other pages draw a bus below
  // the last one, labelled COM for digital inputs (the only other prefix starting with D) and GND
  // for analogue ones.
  if (std::string(k.Prefix) == "DO") {
    // Relay outputs switch the phase fed into the controller.
    Line(cr, 400, y0 - 100, 400, y1, 6);
    Text(cr, 400, y0 - 120, "L", 52, true, 0);
  } else {
    Line(cr, 400, y0, 400, y1 + 60, 6);
    Text(cr, 360, y1 + 110, k.Prefix[0] == 'D' ? "COM" : "GND", 40, true, 0);
  }
  for (int i = 0; i < k.Terminals; ++i) {
    const int y = TerminalY(k.Terminals, i);
    const std::string name = k.Prefix + std::to_string(i + 1);
    // Terminal block with its screw.
    Rect(cr, kTerminalX, y - 48, kTerminalW, 96, 5);
    Circle(cr, kTerminalX + kTerminalW / 2.0, y, 30, 4);
    Line(cr, kTerminalX + kTerminalW / 2.0 - 21, y + 21, kTerminalX + kTerminalW / 2.0 + 21, y - 21, 4);
    Line(cr, kTerminalX + kTerminalW, y, kConnX + 4, y, 5);
    Text(cr, kConnX + 16, y - 14, std::to_string(i + 1), 30, false, -1);
    Text(cr, kTerminalX - 24, y - 14, name, 48, true, 1);
    // The controller's own circuit behind the terminal.
    const double sx = 600;
    if (std::string(k.Prefix) == "DO") {
      // The same open-contact shape as in DrawModuleArt, here the internal relay contact that
      // switches L to the terminal.
      Line(cr, 400, y, sx - 70, y, 5);
      Dot(cr, 400, y, 12);
      Line(cr, sx + 70, y, sx + 70, y - 40, 5);
      Line(cr, sx - 70, y, sx + 85, y - 60, 5);
      Line(cr, sx + 70, y, kTerminalX, y, 5);
      Text(cr, sx, y + 50, "K" + std::to_string(i + 1) + " int.", 28, false, 0);
    } else if (std::string(k.Prefix) == "DI") {
      Rect(cr, sx - 70, y - 40, 140, 80, 4);
      Text(cr, sx, y + 12, "opto", 30, false, 0);
      Line(cr, sx + 70, y, kTerminalX, y, 5);
      Line(cr, 400, y, sx - 70, y, 3);
      Dot(cr, 400, y, 10);
    } else if (std::string(k.Prefix) == "AI") {
      // Input amplifier pointing into the controller.
      cairo_move_to(cr, sx + 70, y - 50);
      cairo_line_to(cr, sx + 70, y + 50);
      cairo_line_to(cr, sx - 60, y);
      cairo_close_path(cr);
      cairo_set_line_width(cr, 4);
      cairo_stroke(cr);
      Text(cr, sx + 35, y + 10, "A/D", 24, false, 0);
      Line(cr, sx + 70, y, kTerminalX, y, 5);
      Line(cr, 400, y + 70, sx - 60, y + 70, 3);
      Line(cr, sx - 60, y + 70, sx - 60, y + 40, 3);
      Dot(cr, 400, y + 70, 10);
    } else {
      // Output driver pointing to the terminal.
      cairo_move_to(cr, sx - 70, y - 50);
      cairo_line_to(cr, sx - 70, y + 50);
      cairo_line_to(cr, sx + 60, y);
      cairo_close_path(cr);
      cairo_set_line_width(cr, 4);
      cairo_stroke(cr);
      Text(cr, sx - 35, y + 10, "D/A", 24, false, 0);
      Line(cr, sx + 60, y, kTerminalX, y, 5);
      Line(cr, 400, y, sx - 70, y, 3);
      Dot(cr, 400, y, 10);
    }
  }
}

std::string PagePng(int sheet, const PageKind* k) {
  cairo_surface_t* s = NewSurface(kPageW, kPageH, true);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  // A null kind draws the cover sheet; any other pointer draws that kind's terminal page.
  if (!k) {
    DrawFrame(cr, sheet, "Cover sheet");
    Text(cr, 300, 620, "Electrical wiring diagram", 150, true);
    Text(cr, 300, 780, "RDC210 / RDC260 evaporator controller: inputs and outputs", 70);
    Line(cr, 300, 840, 3900, 840, 6);
    Text(cr, 300, 1000, "Contents", 64, true);
    // The contents rows are fixed and must match the order of kKinds and the count in kSheets.
    const char* rows[][2] = {{"1", "Cover sheet"},
                             {"2", "Digital outputs DO1 - DO8"},
                             {"3", "Digital inputs DI1 - DI8"},
                             {"4", "Analogue inputs AI1 - AI8"},
                             {"5", "Analogue outputs AO1 - AO4"}};
    // The table is 1900 wide with six 90-pixel rows: the header, then one row per sheet.
    Rect(cr, 300, 1040, 1900, 90 * 6, 5, false);
    Line(cr, 300, 1130, 2200, 1130, 4);
    Line(cr, 560, 1040, 560, 1040 + 90 * 6, 4);
    Text(cr, 330, 1105, "Sheet", 48, true);
    Text(cr, 590, 1105, "Content", 48, true);
    for (int i = 0; i < 5; ++i) {
      Text(cr, 430, 1195 + 90 * i, rows[i][0], 48, false, 0);
      Text(cr, 590, 1195 + 90 * i, rows[i][1], 48);
    }
    Text(cr, 300, 1760, "Notes", 64, true);
    const char* notes[] = {
        "1. Each terminal sheet shows the controller's terminal strip (X) and the field device assigned",
        "    to every terminal in the controller's I/O configuration; the text beside it is the function.",
        "2. Field devices return to the common conductor drawn on the right of each sheet.",
        "3. Contacts are shown in the de-energised state. Dashed outlines are equipment drawn elsewhere.",
        "4. Sensor and signal cables: shielded, shield earthed at the controller end only."};
    for (int i = 0; i < 5; ++i) Text(cr, 300, 1860 + 80 * i, notes[i], 46);
    // Symbol legend.
    Text(cr, 2500, 1000, "Symbols", 64, true);
    const ModuleArt legend[] = {{Symbol::Coil, "", "relay coil", "", ""},
                                {Symbol::Contact, "", "contact, normally open", "", ""},
                                {Symbol::Solenoid, "", "solenoid valve", "", ""},
                                {Symbol::NtcSensor, "", "temperature sensor", "", ""},
                                {Symbol::Transmitter, "", "transmitter", "", "PT"}};
    for (int i = 0; i < 5; ++i) {
      cairo_save(cr);
      // Each legend picture is translated to its slot and scaled to 0.75, so its wire falls at
      // 1040 + 190i + 90. The text beside it adds 16 to reach its baseline.
      cairo_translate(cr, 2500, 1040 + 190 * i);
      cairo_scale(cr, 0.75, 0.75);
      ModuleArt bare = legend[i];
      // The note is cleared so that it is not drawn scaled under the picture; it is printed at
      // full size to the right instead.
      bare.Note.clear();
      DrawModuleArt(cr, bare);
      cairo_restore(cr);
      Text(cr, 3380, 1040 + 190 * i + 90 + 16, legend[i].Note, 46);
    }
  } else {
    DrawFrame(cr, sheet, std::string(k->Title));
    Text(cr, 220, 230, k->Title + std::string(" ") + k->Prefix + "1 - " + k->Prefix + std::to_string(k->Terminals),
         80, true);
    DrawControllerSide(cr, *k);
  }
  cairo_destroy(cr);
  std::string png = ToPng(s);
  cairo_surface_destroy(s);
  return png;
}

// The relay picture of one connection: an interposing relay on outputs, a
// potential-free contact on inputs.
ModuleArt RelayArt(const PageKind& k, int n) {
  std::string p = k.Prefix;
  if (p == "DO") return {Symbol::Coil, "K" + std::to_string(n), "relay 230 V AC", "", ""};
  if (p == "AO") return {Symbol::Coil, "KA" + std::to_string(n), "relay 24 V DC", "", ""};
  if (p == "DI") return {Symbol::Contact, "S" + std::to_string(n), "potential-free contact", "", ""};
  return {Symbol::Contact, "SA" + std::to_string(n), "potential-free contact", "", ""};
}

struct NamedArt {
  const char* ID;
  ModuleArt Art;
};

// The ID of each entry becomes a row of the page's own table. Both kinds of output page and the
// analogue input page have entries.
std::vector<NamedArt> ModulesOf(const PageKind& k) {
  std::string p = k.Prefix;
  if (p == "DO")
    return {{"EV1", {Symbol::Solenoid, "EV1", "solenoid valve", "230 V AC", ""}},
            {"EV2", {Symbol::Solenoid, "EV2", "solenoid valve, second", "230 V AC", ""}}};
  if (p == "AO")
    return {{"QVA", {Symbol::Actuator, "QVA", "valve actuator", "0-10 V", "QVA"}},
            {"Fan", {Symbol::Motor, "M1", "EC fan, speed signal", "0-10 V", ""}}};
  if (p == "AI")
    return {{"NTC", {Symbol::NtcSensor, "NTC", "NTC 10 kOhm sensor", "", ""}},
            {"PT1000", {Symbol::PtSensor, "PT1000", "Pt1000 sensor", "", ""}},
            {"TE 4-20 mA", {Symbol::Transmitter, "TE", "temperature transmitter", "4-20 mA", "TT"}},
            {"PE 0-5 V", {Symbol::Transmitter, "PE", "pressure transmitter, ratiometric", "0-5 V", "PT"}},
            {"PE 4-20 mA", {Symbol::Transmitter, "PE", "pressure transmitter", "4-20 mA", "PT"}},
            {"PRESSIQ 1-5 V", {Symbol::Transmitter, "PRESSIQ", "pressure transmitter", "1-5 V", "PT"}},
            {"PRESSIQR 5 V", {Symbol::Transmitter, "PRESSIQR", "pressure transmitter, ratiometric", "5 V", "PT"}},
            {"PRESSIQ 0-10 V", {Symbol::Transmitter, "PRESSIQ", "pressure transmitter", "0-10 V", "PT"}},
            {"GeneralV", {Symbol::VoltageSource, "U", "voltage signal", "0-10 V", ""}},
            {"GeneralA", {Symbol::CurrentSource, "I", "current signal", "4-20 mA", ""}},
            {"GeneralQVA", {Symbol::Feedback, "QVA", "valve position feedback", "4-20 mA", "QVA"}}};
  return {};  // digital inputs take only their relays' contacts
}

// ---- database ----

struct Db {
  // Ok starts true and becomes false after any failed statement. It is never reset, so main sees
  // whether anything failed at all.
  sqlite3* H = nullptr;
  bool Ok = true;
  void Exec(const std::string& sql) {
    char* err = nullptr;
    // On failure sqlite3_exec sets err to a message that must be freed with sqlite3_free, which
    // also does nothing on null.
    if (sqlite3_exec(H, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      std::fprintf(stderr, "SQL error: %s\n", err ? err : "?");
      Ok = false;
    }
    sqlite3_free(err);
  }
  // Runs one statement with integer/text/blob parameters given as a list of setters.
  template <typename Bind>
  void Insert(const std::string& sql, Bind bind) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(H, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "SQL error: %s\n", sqlite3_errmsg(H));
      Ok = false;
      return;
    }
    bind(st);
    if (sqlite3_step(st) != SQLITE_DONE) {
      std::fprintf(stderr, "SQL error: %s\n", sqlite3_errmsg(H));
      Ok = false;
    }
    sqlite3_finalize(st);
  }
};

// Double quotes make SQLite read the name as an identifier, so a table name is never taken as a
// keyword.
std::string Quote(const std::string& id) { return "\"" + id + "\""; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <ElectricalDiagrams.db>\n", argv[0]);
    return 2;
  }
  const std::string target = argv[1];
  // Everything is written to the .tmp file; the target is touched only by the final rename.
  const std::string tmp = target + ".tmp";
  // A .tmp file left by an earlier run is removed first, because opening it again would keep its
  // tables and the CREATE TABLE statements would fail.
  std::remove(tmp.c_str());
  Db db;
  if (sqlite3_open(tmp.c_str(), &db.H) != SQLITE_OK) {
    std::fprintf(stderr, "cannot create %s\n", tmp.c_str());
    return 1;
  }
  // One transaction holds all tables and rows, so they are committed together at the end.
  db.Exec("BEGIN;");
  db.Exec("CREATE TABLE Pages(PageOrder INTEGER PRIMARY KEY, NumConnections INTEGER, PageName TEXT, Image BLOB,"
          " DXConnectionCaption INTEGER, DYConnectionCaption INTEGER);");
  db.Exec("CREATE TABLE Relays(Page INTEGER, Connection INTEGER, Image BLOB, DX INTEGER, DY INTEGER);");
  db.Exec("CREATE TABLE Connections(Page INTEGER, Connection INTEGER, X INTEGER, Y INTEGER);");

  // SQLITE_TRANSIENT makes SQLite copy the bytes, because the PNG strings are locals that end
  // before the statement runs.
  auto blob = [](sqlite3_stmt* st, int i, const std::string& b) {
    sqlite3_bind_blob(st, i, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
  };
  // Each page gets its own device table and a row in Pages. The cover gets an empty table named
  // Cover.
  auto addPage = [&](int order, int n, const std::string& name, const std::string& png) {
    db.Exec("CREATE TABLE " + Quote(name) + "(ID TEXT, Image BLOB, DX INTEGER, DY INTEGER);");
    db.Insert("INSERT INTO Pages VALUES(?,?,?,?,?,?);", [&](sqlite3_stmt* st) {
      sqlite3_bind_int(st, 1, order);
      sqlite3_bind_int(st, 2, n);
      sqlite3_bind_text(st, 3, name.c_str(), -1, SQLITE_TRANSIENT);
      blob(st, 4, png);
      sqlite3_bind_int(st, 5, kCaptionDX);
      sqlite3_bind_int(st, 6, kCaptionDY);
    });
  };

  addPage(0, 0, "Cover", PagePng(1, nullptr));
  // Pages.PageOrder is zero-based, while Relays and Connections use one-based page numbers:
  // digital outputs are PageOrder 1 but Page 2.
  int pageNo = 1;  // one-based in the relay and connection tables
  for (const PageKind& k : kKinds) {
    ++pageNo;
    addPage(pageNo - 1, k.Terminals, k.Name, PagePng(pageNo, &k));
    for (int c = 1; c <= k.Terminals; ++c) {
      // Connections are numbered from 1, and each lies at the vertical centre of its terminal.
      const int y = TerminalY(k.Terminals, c - 1);
      db.Insert("INSERT INTO Connections VALUES(?,?,?,?);", [&](sqlite3_stmt* st) {
        sqlite3_bind_int(st, 1, pageNo);
        sqlite3_bind_int(st, 2, c);
        sqlite3_bind_int(st, 3, kConnX);
        sqlite3_bind_int(st, 4, y);
      });
      std::string png = ArtPng(RelayArt(k, c));
      db.Insert("INSERT INTO Relays VALUES(?,?,?,?,?);", [&](sqlite3_stmt* st) {
        sqlite3_bind_int(st, 1, pageNo);
        sqlite3_bind_int(st, 2, c);
        blob(st, 3, png);
        // The relay picture's offset is 0, 120, the start of its wire, which is placed on the
        // connection point.
        sqlite3_bind_int(st, 4, 0);
        sqlite3_bind_int(st, 5, kModuleH / 2);
      });
    }
    for (const NamedArt& m : ModulesOf(k)) {
      std::string png = ArtPng(m.Art);
      db.Insert("INSERT INTO " + Quote(k.Name) + " VALUES(?,?,?,?);", [&](sqlite3_stmt* st) {
        // SQLITE_STATIC is enough here because the ID is a string literal that outlives the
        // statement.
        sqlite3_bind_text(st, 1, m.ID, -1, SQLITE_STATIC);
        blob(st, 2, png);
        sqlite3_bind_int(st, 3, 0);
        sqlite3_bind_int(st, 4, kModuleH / 2);
      });
    }
  }
  // The commit runs even after a failed statement; the Ok check below then keeps the file from
  // replacing the target.
  db.Exec("COMMIT;");
  sqlite3_close(db.H);
  // The rename is done only when every statement succeeded; otherwise the temporary file is
  // removed and the existing target stays as it was.
  if (!db.Ok || std::rename(tmp.c_str(), target.c_str()) != 0) {
    std::remove(tmp.c_str());
    std::fprintf(stderr, "cannot write %s\n", target.c_str());
    return 1;
  }
  return 0;
}
