// The declared component trees: the names the handlers and the other
// features find, with their classes and the texts a person reads.

#include <gtest/gtest.h>

#include <optional>

#include "kestrum/app/logo.h"
#include "kestrum/app/select_hardware.h"
#include "kestrum/app/testing/kestrum_test.h"
#include "kestrum/app/win_main.h"
#include "platform/format.h"

namespace {

using namespace vcl;
using namespace kestrum::testing;

// Each test gets its windows from kestrum::CreateProgramWindows in SetUp. The tests then read only
// the properties those windows declare: names, classes, texts, sizes and flags.
class ComponentTree : public KestrumTest {
 protected:
  void SetUp() override { kestrum::CreateProgramWindows(); }
};

// The caption, or for a picture button the hint, that a person reads.
std::string TextOf(TComponent* c) {
  // A menu item is tested first because its Caption is the text a person reads. For any other
  // component the cast yields null and the lookup falls through to the control case.
  if (auto* item = dynamic_cast<TMenuItem*>(c)) return item->Caption;
  auto* control = dynamic_cast<TControl*>(c);
  // A component that is neither a menu item nor a control has no readable text, so its row in
  // kRows expects an empty string. Examples are the image list and the two EEPROM dialogs.
  if (!control) return {};
  const std::string caption = control->Caption;
  // The Hint is used only when the Caption is empty. A picture speed button with no caption
  // therefore reports its hint ("Exit the utility"), while a control that has both reports only
  // its caption.
  return caption.empty() ? std::string(control->Hint) : caption;
}

// Names one component to look for: the form that holds it, its Name, the exact ClassName() it must
// report, and the text TextOf must give for it.
struct Row {
  const char* form;
  const char* name;
  const char* class_name;
  const char* text;
};

// Lookups go per form, so one name may appear on several forms, as Label1, Panel1 and
// Label_Message do. A row whose name equals its form's name stands for the form itself. The table
// lists components to check and is not a complete list of each form's contents.
const Row kRows[] = {
    {"Form_Main", "Form_Main", "TForm_Main", "Kestrum V2.2"},
    {"Form_Main", "Label_TotalBoards", "TLabel", "Total Boards : "},
    {"Form_Main", "Edit_TotalBoard", "TEdit", ""},
    {"Form_Main", "Label_BoardNo", "TLabel", "Board No : "},
    {"Form_Main", "ComboBox_ActiveBoardNo", "TComboBox", ""},
    {"Form_Main", "SpeedButton_ActiveBoard", "TSpeedButton", "ActiveBoard"},
    {"Form_Main", "SpeedButton_Exit", "TSpeedButton", "Exit the utility"},
    {"Form_Main", "SpeedButton_Reset", "TSpeedButton", "Reset firmware of  DeviceNet"},
    {"Form_Main", "SpeedButton_SearchDevice", "TSpeedButton", "Search all Devices"},
    {"Form_Main", "SpeedButton_DebugDevice", "TSpeedButton", "Diagnose specific Device"},
    {"Form_Main", "SpeedButton_NewDevice", "TSpeedButton", "Add a new device by user-defined"},
    {"Form_Main", "SpeedButton_StartAllDevice", "TSpeedButton", "Start to communicate all device"},
    {"Form_Main", "SpeedButton_StopAllDevice", "TSpeedButton", "Stop communicating all devices"},
    {"Form_Main", "SpeedButton_ClearEEPROM", "TSpeedButton", "Clear All Configuration"},
    {"Form_Main", "SpeedButton_ExportEEPROM", "TSpeedButton", "Export from EEPROM"},
    {"Form_Main", "SpeedButton_ImportEEPROM", "TSpeedButton", "Import into EEPROM"},
    {"Form_Main", "SpeedButton_DownloadFirmware", "TSpeedButton", "Update new firmware"},
    {"Form_Main", "Label_FirmwareVer", "TLabel", "Firmware Ver : "},
    {"Form_Main", "Label_MasterID", "TLabel", "Master ID : "},
    {"Form_Main", "Label_BaudRate", "TLabel", "Baud Rate : "},
    {"Form_Main", "Label_MasterStatus", "TLabel", "Master  Status : "},
    {"Form_Main", "TabSheet_Configuration", "TTabSheet", "Remote Devices Configuration"},
    {"Form_Main", "TabSheet_DeviceIO", "TTabSheet", "Remote Devices I/O Monitor"},
    {"Form_Main", "Panel_SearchDevice", "TPanel", " Searched Devices "},
    {"Form_Main", "TreeView_AutoScanDevice", "TTreeView", ""},
    {"Form_Main", "Panel1", "TPanel", "Devices in EEPROM"},
    {"Form_Main", "TreeView_CurrentConfig", "TTreeView", ""},
    {"Form_Main", "ImageList_Device", "TImageList", ""},
    {"Form_Main", "Image_Del", "TImage", ""},
    {"Form_Main", "SpeedButton_AddDevice", "TSpeedButton", "Add current selected I/O connection"},
    {"Form_Main", "SpeedButton_RemoveDevice", "TSpeedButton", "Remove the I/O connection"},
    {"Form_Main", "Shape_IO", "TShape", ""},
    {"Form_Main", "Panel2", "TPanel", ""},
    {"Form_Main", "Label_DeviceName", "TLabel", "DeviceName : "},
    {"Form_Main", "Label_IOType", "TLabel", "Connection Type : "},
    {"Form_Main", "Label_Length", "TLabel", "Length : "},
    {"Form_Main", "Label_ErrorCode", "TLabel", "Error Code : "},
    {"Form_Main", "Label_InputData", "TLabel", "Input Data  Bytes :"},
    {"Form_Main", "Label_OutputData", "TLabel", "Output Data  Bytes :"},
    {"Form_Main", "Memo_Output", "TMemo", ""},
    {"Form_Main", "SpeedButton_StartDevice", "TSpeedButton", "Start the device and initial output value"},
    {"Form_Main", "SpeedButton_StopDevice", "TSpeedButton", "Stop the devcie"},
    {"Form_Main", "SpeedButton_RefreshIO", "TSpeedButton", "Refresh Output  Data"},
    {"Form_Main", "TabSheet1", "TTabSheet", "Get Attribute"},
    {"Form_Main", "Edit_Get_ClassID", "TEdit", "ex. 0xAA or 170"},
    {"Form_Main", "SpeedButton_GetAttribute", "TSpeedButton", "Get Attribute"},
    {"Form_Main", "RadioButton_Get_DWORD", "TRadioButton", "DWORD"},
    {"Form_Main", "TabSheet2", "TTabSheet", "Set Attribute"},
    {"Form_Main", "SpeedButton_Set_Attribute", "TSpeedButton", "Set Attribute"},
    {"Form_Main", "Label_SetResponse", "TLabel", "Response"},
    {"Form_Main", "BoardInfo", "TMenuItem", "Board"},
    {"Form_Main", "Menu_SearchDeviceNetModule", "TMenuItem", "Search Module"},
    {"Form_Main", "Menu_Exit", "TMenuItem", "Exit"},
    {"Form_Main", "Menu_Edit", "TMenuItem", "Edit"},
    {"Form_Main", "Menu_ChangeMasterID", "TMenuItem", "Change Master ID"},
    {"Form_Main", "Menu_ChangeBaudRate", "TMenuItem", "Change Baud Rate"},
    {"Form_Main", "Menu_About", "TMenuItem", "About"},
    {"Form_Main", "Debug_Trace", "TMenuItem", "Debug"},
    {"Form_Main", "SaveDialog_EEPROM", "TSaveDialog", ""},
    {"Form_Main", "OpenDialog_EEPROM", "TOpenDialog", ""},
    {"Form_Logo", "Image1", "TImage", ""},
    {"Form_SelectHardware", "Form_SelectHardware", "TForm_SelectHardware", "Select Hardware"},
    {"Form_SelectHardware", "Label1", "TLabel", "Please select the hardware which you are using."},
    {"Form_SelectHardware", "SpeedButton_PCI", "TSpeedButton", "Calvory(U) "},
    {"Form_SelectHardware", "SpeedButton_Module", "TSpeedButton", "Merrow"},
    {"Form_SelectHardware", "SpeedButton_Gadrow", "TSpeedButton", "Gadrow for XPe OS."},
    {"Form_SelectHardware", "SpeedButton_Wenlow", "TSpeedButton", ""},  // its caption comes with the show
    {"Form_Wait", "Form_Wait", "TForm_Wait", "Searching...."},
    {"Form_Wait", "Label_Message", "TLabel", "Searching the slave devices..."},
    {"Form_DebuggingDevice", "Form_DebuggingDevice", "TForm_DebuggingDevice", "Debugging Remote Device"},
    {"Form_DebuggingDevice", "Label1", "TLabel", " Select Device ID"},
    {"Form_DebuggingDevice", "SpeedButton_StartDebugging", "TSpeedButton", "Start Debugging"},
    {"Form_DebuggingDevice", "Edit_FindingStrobeInputLen", "TEdit", ""},
    {"Form_DebuggingDevice", "BitBtn_OK", "TBitBtn", "OK"},
    {"Form_NewDevice", "Form_NewDevice", "TForm_NewDevice", "New Device Configuration"},
    {"Form_NewDevice", "Label2", "TLabel", "New Device  I/O Type"},
    {"Form_NewDevice", "Label4", "TLabel", "New Device Output Length (Byte)"},
    {"Form_WaitMessage", "Label_Message", "TLabel", "This is a message."},
    {"Form_ChangeMACID", "Panel1", "TPanel", "Change MAC ID and Baud Rate"},
    {"Form_ChangeMACID", "Label2", "TLabel", "Current Baud Rate : "},
    {"Form_ChangeMACID", "Label3", "TLabel", "==>>"},
    {"Form_About", "Button_OK", "TButton", "OK"},
    {"Form_About", "Image10", "TImage", ""},
    {"Form_Debug", "Form_Debug", "TForm_Debug", "Form_DebugWindow"},
    {"Form_Debug", "GroupBox2", "TGroupBox", "Lorvex Message"},
    {"Form_Debug", "GroupBox1", "TGroupBox", "Firmware Debug Window"},
    {"Form_Debug", "Button_AddDebugWnd", "TButton", "+ Debug Wnd"},
    {"Form_Debug", "Button3", "TButton", "- Debug Wnd"},
};

TEST_F(ComponentTree, EveryFormHoldsItsNamedComponents) {
  for (const Row& r : kRows) {
    // Every failure is labelled "form.name", for example "Form_ChangeMACID.Label3". This matters
    // because all rows run inside this one test.
    SCOPED_TRACE(std::string(r.form) + "." + r.name);
    TForm* form = FindForm(r.form);
    // An ASSERT ends the whole test, so a missing form stops the rows after it from being checked.
    ASSERT_NE(form, nullptr);
    // When the name equals the form's own name, the form itself is compared, for example class
    // "TForm_Main" with caption "Kestrum V2.2". Otherwise FindIn searches only that form.
    TComponent* c = std::string(r.name) == r.form ? form : FindIn(form, r.name);
    ASSERT_NE(c, nullptr);
    // EXPECT_STREQ compares the class-name strings by content rather than as pointers.
    EXPECT_STREQ(c->ClassName(), r.class_name);
    EXPECT_EQ(TextOf(c), r.text);
  }
}

// The main form carries thirty device slots, numbered 1 to 30. Each slot must have a device shape,
// a bevel, a clickable image, an LED shape and a numbered label.
TEST_F(ComponentTree, EachOfTheThirtySlotsHasItsFiveComponents) {
  for (int n = 1; n <= 30; ++n) {
    SCOPED_TRACE(n);
    EXPECT_NE(Find<TShape>(Form_Main, plat::Format("Shape_D%d", n)), nullptr);
    EXPECT_NE(Find<TBevel>(Form_Main, plat::Format("Bevel%d", n)), nullptr);
    TImage* image = Find<TImage>(Form_Main, plat::Format("Image_D%d", n));
    ASSERT_NE(image, nullptr);
    // The check only asserts that a click handler is set. It does not check which handler it is.
    EXPECT_TRUE(image->OnClick) << "every slot image runs Image_D1Click";
    EXPECT_NE(Find<TShape>(Form_Main, plat::Format("Shape_LED%d", n)), nullptr);
    // "%03d" pads to three digits, so slot 7 looks for "Label007" and slot 30 for "Label030".
    TLabel* label = Find<TLabel>(Form_Main, plat::Format("Label%03d", n));
    ASSERT_NE(label, nullptr);
    // "Label0%02d" also gives "Label007" for 7 and "Label030" for 30, so for every n from 1 to 30
    // both formats name the same label. FindComponent must return the very object that
    // Find<TLabel> found.
    EXPECT_EQ(Form_Main->FindComponent(plat::Format("Label0%02d", n)), label);
    // The label shows the slot number in two digits: slot 7 reads "07".
    EXPECT_EQ(label->Caption, plat::Format("%02d", n));
  }
  // No thirty-first device shape may exist. This bounds the slots at thirty, at least for the
  // Shape_D names.
  EXPECT_EQ(Form_Main->FindComponent("Shape_D31"), nullptr);
}

// Every timer must be declared disabled, and its Interval, in milliseconds, must equal the value
// listed beside it.
TEST_F(ComponentTree, TimersStartDisabledWithTheirIntervals) {
  const struct {
    TTimer* timer;
    unsigned interval;
  } timers[] = {
      {Form_Main->Timer_Info, 200},         {Form_Main->Timer_ActiveBoard, 1000},
      {Form_Main->Timer_ResetFirmware, 1000}, {Form_Main->Timer_SearchDevice, 500},
      {Form_Main->Timer_IsGetOK, 50},       {Form_Main->Timer_IsSetOK, 200},
  };
  for (const auto& t : timers) {
    // Failures name the timer by its component Name, because a timer has no caption.
    SCOPED_TRACE(std::string(t.timer->Name));
    EXPECT_FALSE(t.timer->Enabled);
    EXPECT_EQ(t.timer->Interval, t.interval);
  }
}

TEST_F(ComponentTree, WhatIsHiddenOrFixedAtTheStart) {
  EXPECT_FALSE(Form_Main->Debug_Trace->Visible);
  // The expected shortcut goes through TextToShortCut, so it is compared in the same encoding the
  // ShortCut property holds.
  EXPECT_EQ(Form_Main->Debug_Trace->ShortCut, TextToShortCut("Ctrl+Alt+D"));
  // With biSystemMenu absent, the main window has neither the system menu nor a close box. The
  // hardware chooser below has the same rule.
  EXPECT_FALSE(Form_Main->BorderIcons.Get().Contains(biSystemMenu)) << "the main window has no close box";
  EXPECT_FALSE(Form_SelectHardware->BorderIcons.Get().Contains(biSystemMenu));
  // These client sizes also appear in the frames table of TheStartUpWindowsFrames, so both tests
  // must change together.
  EXPECT_EQ(Form_Main->ClientWidth, 899);
  EXPECT_EQ(Form_Main->ClientHeight, 604);
  // These add and delete controls and edits are declared invisible.
  for (TControl* hidden : std::initializer_list<TControl*>{
           Form_Main->SpeedButton_AddDevice, Form_Main->SpeedButton_RemoveDevice, Form_Main->Edit_AddDeviceID,
           Form_Main->Edit_AddType, Form_Main->Edit_AddInputLen, Form_Main->Edit_AddOutputLen,
           Form_Main->Edit_DeleteDeviceID, Form_Main->Edit_DeleteType}) {
    EXPECT_FALSE(hidden->Visible) << std::string(hidden->Name);
  }
  // All four status edits start with the same placeholder text, red and read-only.
  for (TEdit* status : {Form_Main->Edit_FirmwareVer, Form_Main->Edit_MasterID, Form_Main->Edit_BaudRate,
                        Form_Main->Edit_MasterStatus}) {
    EXPECT_EQ(status->Text, "*******");
    EXPECT_EQ(status->Color, clRed);
    EXPECT_TRUE(status->ReadOnly);
  }
  // The per-device start, stop and refresh buttons start disabled.
  for (TSpeedButton* b : {Form_Main->SpeedButton_StartDevice, Form_Main->SpeedButton_StopDevice,
                          Form_Main->SpeedButton_RefreshIO}) {
    EXPECT_FALSE(b->Enabled) << std::string(b->Name);
  }
  // Of the get-attribute size radio buttons, BYTE is the one checked at the start; the DWORD one
  // appears in kRows.
  EXPECT_TRUE(Form_Main->RadioButton_Get_BYTE->Checked);
  EXPECT_EQ(Form_Main->PageControl_Attribute->TabPosition, tpLeft) << "its pages are laid out for tabs on the left";
  EXPECT_TRUE(Form_Main->PageControl_Attribute->MultiLine);
  EXPECT_TRUE(Form_Main->ComboBox_ActiveBoardNo->Sorted);
  // csDropDownList lets the person only pick a listed board number, never type one. Sorted keeps
  // the entries in order.
  EXPECT_EQ(Form_Main->ComboBox_ActiveBoardNo->Style, csDropDownList);
}

// How each window of the start-up stands on the screen.
TEST_F(ComponentTree, TheStartUpWindowsFrames) {
  // The set holds minimize and maximize but not biSystemMenu. Wrapping biMinimize in TBorderIcons
  // first gives the | a set on its left.
  const TBorderIcons no_close_box = TBorderIcons(biMinimize) | biMaximize;
  const struct {
    TForm* form;
    TFormBorderStyle border;
    std::optional<TBorderIcons> icons;  // none: a borderless window has no icons to show
    TFormStyle style;
    TPosition position;
    int client_width, client_height;  // 0: left to the layout
  } frames[] = {
      {Form_Logo, bsNone, std::nullopt, fsNormal, poScreenCenter, 489, 367},
      {Form_SelectHardware, bsSingle, no_close_box, fsStayOnTop, poDesktopCenter, 0, 0},
      {Form_Main, bsSingle, no_close_box, fsNormal, poScreenCenter, 899, 604},
  };
  for (const auto& f : frames) {
    SCOPED_TRACE(std::string(f.form->Name));
    EXPECT_EQ(f.form->BorderStyle.Get(), f.border);
    // Form_Logo has no border icons to compare, so for it only style, position and size are
    // checked.
    if (f.icons) {
      // The check uses set equality rather than Contains, so an extra icon fails just as a missing
      // one does.
      EXPECT_TRUE(f.form->BorderIcons.Get() == *f.icons);
    }
    EXPECT_EQ(f.form->FormStyle.Get(), f.style);
    EXPECT_EQ(f.form->Position.Get(), f.position);
    // A zero width marks a form whose size is left to its layout, so Form_SelectHardware skips
    // both client sizes.
    if (f.client_width) {
      EXPECT_EQ(f.form->ClientWidth, f.client_width);
      EXPECT_EQ(f.form->ClientHeight, f.client_height);
    }
  }
  // The splash image covers the logo window exactly. It sits at 0,0 with the 489 by 367 client
  // size of Form_Logo from the table above, and Stretch scales the picture to fit.
  TImage* splash = Form_Logo->Image1;
  EXPECT_EQ(splash->Picture->ResourceName(), "SPLASH");
  EXPECT_TRUE(splash->Stretch);
  EXPECT_EQ(splash->Left, 0);
  EXPECT_EQ(splash->Top, 0);
  EXPECT_EQ(splash->Width, 489);
  EXPECT_EQ(splash->Height, 367);
}

TEST_F(ComponentTree, TheChoosersButtonsShowTheirPicturesAboveTheCaptions) {
  // All four hardware buttons show a picture above their caption.
  for (TSpeedButton* b : {Form_SelectHardware->SpeedButton_PCI, Form_SelectHardware->SpeedButton_Module,
                          Form_SelectHardware->SpeedButton_Gadrow, Form_SelectHardware->SpeedButton_Wenlow}) {
    SCOPED_TRACE(std::string(b->Name));
    EXPECT_EQ(b->Layout.Get(), blGlyphTop);
    // Each button must name a glyph resource. An empty resource name would mean no picture.
    EXPECT_NE(b->Glyph->ResourceName(), "");
  }
  // Only the Wenlow button is checked for a blue bold font.
  TFont* font = Form_SelectHardware->SpeedButton_Wenlow->Font;
  EXPECT_EQ(font->Color.Get(), clBlue);
  EXPECT_TRUE(font->Style.Get().Contains(fsBold));
  // Merrow beside Calvory; Gadrow below, then the CAN boards at the bottom, both full width.
  const TSpeedButton* pci = Form_SelectHardware->SpeedButton_PCI;
  const TSpeedButton* module = Form_SelectHardware->SpeedButton_Module;
  const TSpeedButton* gadrow = Form_SelectHardware->SpeedButton_Gadrow;
  const TSpeedButton* wenlow = Form_SelectHardware->SpeedButton_Wenlow;
  // Calvory and Merrow share one row, with Merrow to the right.
  EXPECT_EQ(module->Top, pci->Top);
  EXPECT_GT(module->Left, pci->Left);
  EXPECT_GT(gadrow->Top, pci->Top);
  EXPECT_GT(wenlow->Top, gadrow->Top);
  // Gadrow's width spans from Calvory's left edge to Merrow's right edge. For example, with pci
  // Left 8, module Left 120 and Width 100, Gadrow must be 212 wide.
  EXPECT_EQ(gadrow->Width, module->Left + module->Width - pci->Left);
  // Wenlow lies below Gadrow and is just as wide.
  EXPECT_EQ(wenlow->Width, gadrow->Width);
}

TEST_F(ComponentTree, TheToolBarRunsFromExitToTheFirmwareUpdate) {
  const char* order[] = {"SpeedButton_Exit",          "SpeedButton_Reset",          "SpeedButton_SearchDevice",
                         "SpeedButton_DebugDevice",   "SpeedButton_NewDevice",      "SpeedButton_StartAllDevice",
                         "SpeedButton_StopAllDevice", "SpeedButton_ClearEEPROM",    "SpeedButton_ExportEEPROM",
                         "SpeedButton_ImportEEPROM",  "SpeedButton_DownloadFirmware"};
  // The first button of the list is compared against the ActiveBoard button.
  const TSpeedButton* before = Form_Main->SpeedButton_ActiveBoard;  // the board selector is left of it
  for (const char* name : order) {
    SCOPED_TRACE(name);
    const TSpeedButton* b = Find<TSpeedButton>(Form_Main, name);
    ASSERT_NE(b, nullptr);
    // Each button's left edge lies at or past the right edge of the one before it. The buttons
    // thus neither overlap nor change order; touching edges are allowed.
    EXPECT_GE(b->Left, before->Left + before->Width);
    // ShowHint must be set, since for these picture buttons the hint texts in kRows are the only
    // text a person reads.
    EXPECT_TRUE(b->ShowHint);
    EXPECT_TRUE(b->OnClick);
    // The next button is then measured against this one.
    before = b;
  }
}

TEST_F(ComponentTree, TheEepromFileDialogs) {
  EXPECT_EQ(Form_Main->SaveDialog_EEPROM->Title, "Save the Information of EEPROM");
  EXPECT_EQ(Form_Main->SaveDialog_EEPROM->Filter, "EEP File|*.EEP");
  EXPECT_EQ(Form_Main->SaveDialog_EEPROM->DefaultExt, "EEP");
  // Saving over an existing EEP file must ask first.
  EXPECT_TRUE(Form_Main->SaveDialog_EEPROM->Options.Get().Contains(plat::ofOverwritePrompt));
  EXPECT_EQ(Form_Main->OpenDialog_EEPROM->Title, "Select a EEPROMfile");
  EXPECT_EQ(Form_Main->OpenDialog_EEPROM->Filter, "EEP File|*.EEP");
  // Unlike the save dialog, the open dialog sets no default extension.
  EXPECT_EQ(Form_Main->OpenDialog_EEPROM->DefaultExt, "");
}

}  // namespace
