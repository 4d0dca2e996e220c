// SPDX-License-Identifier: GPL-3.0-or-later
#include "diagram/render/electrical_diagram_page.h"

#include <gtest/gtest.h>

#include "diagram/render/diagram_errors.h"
#include "diagram_test_support.h"

using namespace kv;
using namespace kvtest;

namespace {

// IndexOfID matches whole IDs regardless of case, so "pt100" does not find "PT1000".
TEST(ElectricalDiagramPage, SetModuleByID) {
  TElectricalDiagramPage page(3);
  page.Modules.Add().ID = "PT1000";
  page.Modules.Add().ID = "TE 4-20 mA";
  EXPECT_EQ(page.Modules.IndexOfID("te 4-20 MA"), 1);
  EXPECT_EQ(page.Modules.IndexOfID("pt100"), -1);

  struct Case {
    const char* ID;
    int Slot;
  } cases[] = {{"NotDefined", TElectricalDiagramPage::kNothing}, {"notdefined", TElectricalDiagramPage::kNothing},
               {"Relay", TElectricalDiagramPage::kRelay},        {"RELAY", TElectricalDiagramPage::kRelay},
               {"pt1000", 0},                                    {"TE 4-20 mA", 1},
               {"Bogus", TElectricalDiagramPage::kNothing},      {"", TElectricalDiagramPage::kNothing}};
  for (const Case& c : cases) {
    // Slot 0 is placed first so each case shows the ID lookup overwriting it. That includes the
    // fall back to kNothing for unknown or empty IDs.
    page.SetModule(1, 0);  // something placed before
    page.SetModule(1, std::string_view(c.ID));
    EXPECT_EQ(page.ModuleAtConnection(1), c.Slot) << c.ID;
  }
  // Connection 0 was never set and still reads kNothing.
  EXPECT_EQ(page.ModuleAtConnection(0), TElectricalDiagramPage::kNothing);  // created empty
  page.SetRelay(2);
  EXPECT_TRUE(page.RelayAtConnection(2));
  page.ClearConnections();
  EXPECT_FALSE(page.RelayAtConnection(2));
  // Connection numbers outside the page never reach the arrays.
  EXPECT_THROW(page.SetModule(3, std::string_view("Relay")), ERangeError);
  EXPECT_THROW(page.SetCaption(-1, "x"), ERangeError);
  EXPECT_THROW(page.Relay(3), ERangeError);
  // An unset relay reports connection -1.
  EXPECT_EQ(page.Relay(0).Connection, -1);
  EXPECT_EQ(page.FontSize, 48);
}

// Pictures smaller than the page lose one pixel per side. Larger ones are scaled by one factor to
// fit, keeping their aspect, with the width bounding 8000 x 1000.
TEST(ElectricalDiagramPage, ScalingNeverEnlargesAndFitsA0) {
  struct Case {
    int W, H, ExpectW, ExpectH;
  } cases[] = {
      {600, 300, 599, 299},      // smaller than the page: its own size less one pixel
      {4200, 2970, 3366, 2380},  // the shipped drawings are scaled down to fit
      {8000, 1000, 3368, 420},   // a wide picture is bounded by the width
  };
  for (const Case& c : cases) {
    TPngImage src = TPngImage::Filled(c.W, c.H, 0, 0, 0);
    TPngImage out = ScalePictureToFit(src, kPdfPageWidth, kPdfPageHeight);
    EXPECT_EQ(out.Width(), c.ExpectW) << c.W << "x" << c.H;
    EXPECT_EQ(out.Height(), c.ExpectH) << c.W << "x" << c.H;
    EXPECT_LE(out.Width(), kPdfPageWidth);
    EXPECT_LE(out.Height(), kPdfPageHeight);
  }
}

// A failed load throws EInvalidGraphic and leaves the image empty. A page that never got a drawing
// throws the same error when asked for its picture.
TEST(ElectricalDiagramPage, UnreadablePictureRaises) {
  TPngImage img;
  EXPECT_THROW(img.LoadFromBytes("not a png"), EInvalidGraphic);
  EXPECT_TRUE(img.Empty());
  TElectricalDiagramPage page(1);
  EXPECT_THROW(page.GetPageWithModulesImage(), EInvalidGraphic);  // no drawing at all
}

}  // namespace
