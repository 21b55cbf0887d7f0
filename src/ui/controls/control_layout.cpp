/*
 * Holds the panel's layout as two constant tables and hands them out by reference. The first has a
 * row for each control; the second ties input boxes to the caption that names them. Rows refer to
 * each other by name and group index, as text, so a control renamed or renumbered in one place
 * must be changed in the others too. FindControlPlace picks a single row out of the first table.
 */
#include "ui/controls/control_layout.h"

#include <cstring>

namespace kerrow::ui {

namespace {

using K = ControlKind;
using A = TextAlign;

// The captions ">>>" and "<<<" never show: the move style chosen at start
// replaces them before the window appears.
// clang-format off
const std::vector<ControlPlace> kTable = {
    {"Frame1", -1, K::Frame, nullptr, "ｺﾝﾄﾛｰﾗ設定", 120, 120, 2895, 1695, 0, A::Left, false},
    {"Label1", -1, K::Label, "Frame1", "GPIBﾎﾞｰﾄﾞ番号：", 120, 240, 1335, 255, 3, A::Left, false},
    {"cmbBoardNumber", -1, K::DropDownList, "Frame1", nullptr, 1440, 240, 1335, 300, 27, A::Left, false},
    {"Label2", -1, K::Label, "Frame1", "GPIBｱﾄﾞﾚｽ：", 120, 720, 975, 255, 4, A::Left, false},
    {"cmbAddress", -1, K::DropDownList, "Frame1", nullptr, 1440, 720, 1335, 300, 28, A::Left, false},
    {"Label3", -1, K::Label, "Frame1", "駆動軸：", 120, 1200, 855, 255, 5, A::Left, false},
    {"cmbAxis", -1, K::DropDownList, "Frame1", nullptr, 1440, 1200, 1335, 300, 29, A::Left, false},
    {"Frame2", -1, K::Frame, nullptr, "駆動速度設定", 120, 1920, 2895, 1575, 1, A::Left, false},
    {"Label4", -1, K::Label, "Frame2", "初速度(L)：", 120, 360, 855, 255, 6, A::Left, false},
    {"txtLSpeed", -1, K::TextBox, "Frame2", nullptr, 1320, 360, 1095, 270, 23, A::Right, false},
    {"Label8", -1, K::Label, "Frame2", "pps", 2520, 480, 255, 255, 9, A::Left, false},
    {"Label5", -1, K::Label, "Frame2", "加減速ﾚｰﾄ(R)：", 120, 720, 1215, 255, 7, A::Left, false},
    {"txtRate", -1, K::TextBox, "Frame2", nullptr, 1320, 720, 1095, 270, 24, A::Right, false},
    {"Label6", -1, K::Label, "Frame2", "駆動速度（F)：", 120, 1080, 1095, 255, 8, A::Left, false},
    {"txtSpeed", -1, K::TextBox, "Frame2", nullptr, 1320, 1080, 1095, 270, 25, A::Right, false},
    {"Label9", -1, K::Label, "Frame2", "pps", 2520, 1200, 255, 255, 10, A::Left, false},
    {"Frame3", -1, K::Frame, nullptr, "駆動方法設定", 120, 3600, 2895, 1455, 2, A::Left, false},
    {"optMoveStyle", 0, K::OptionButton, "Frame3", "連続移動", 120, 240, 1095, 255, 19, A::Left, false},
    {"optMoveStyle", 1, K::OptionButton, "Frame3", "ｽﾃｯﾌﾟ移動", 120, 600, 1215, 255, 20, A::Left, false},
    {"txtStep", -1, K::TextBox, "Frame3", nullptr, 1320, 600, 975, 270, 22, A::Right, false},
    {"Label10", -1, K::Label, "Frame3", "ﾊﾟﾙｽ", 2355, 720, 495, 255, 11, A::Left, false},
    {"optMoveStyle", 2, K::OptionButton, "Frame3", "原点復帰", 120, 960, 1215, 255, 21, A::Left, false},
    {"cmbOrg", -1, K::DropDownList, "Frame3", nullptr, 1320, 960, 1455, 300, 26, A::Left, false},
    {"btnClose", -1, K::PushButton, nullptr, "閉じる", 5280, 240, 1335, 375, 18, A::Left, false},
    {"Label11", -1, K::Label, nullptr, "ポジション：", 3120, 3000, 975, 255, 12, A::Left, false},
    {"txtPosition", -1, K::TextBox, nullptr, nullptr, 4200, 2880, 1095, 375, 30, A::Right, true},
    {"btnSetPosition", -1, K::PushButton, nullptr, "ﾎﾟｼﾞｼｮﾝ設定", 5400, 2880, 1215, 375, 17, A::Left, false},
    {"Label12", -1, K::Label, nullptr, "ステータス：", 3120, 3600, 975, 255, 13, A::Left, false},
    {"txtStatus", -1, K::TextBox, nullptr, nullptr, 4200, 3480, 2415, 375, 31, A::Centre, true},
    {"btnMove", 1, K::MoveButton, nullptr, "<<<", 3120, 4200, 1215, 855, 14, A::Left, false},
    {"btnStop", -1, K::PushButton, nullptr, "停止", 4320, 4200, 1095, 855, 15, A::Left, false},
    {"btnMove", 0, K::MoveButton, nullptr, ">>>", 5400, 4200, 1215, 855, 16, A::Left, false},
};
// clang-format on

const std::vector<ControlLabel> kLabels = {
    {"cmbBoardNumber", "Label1", -1}, {"cmbAddress", "Label2", -1},  {"cmbAxis", "Label3", -1},
    {"txtLSpeed", "Label4", -1},      {"txtRate", "Label5", -1},     {"txtSpeed", "Label6", -1},
    {"txtStep", "optMoveStyle", 1},   {"cmbOrg", "optMoveStyle", 2}, {"txtPosition", "Label11", -1},
    {"txtStatus", "Label12", -1},
};

}  // namespace

// Row order is creation order, not focus order: the 32 rows carry the focus numbers 0 to 31, each
// once. Places count from the holder's corner, so txtStep at 1320, 600 in Frame3 at 120, 3600 lies
// at 1440, 4200 in the client area.
const std::vector<ControlPlace>& ControlTable() { return kTable; }

// The step box points at optMoveStyle 1 and the origin list at optMoveStyle 2; the other entries
// point at lone labels, hence their index -1.
const std::vector<ControlLabel>& ControlLabels() { return kLabels; }

// The name must not be null, as strcmp reads it. The pointer leads into the constant table, so the
// caller must not free it.
const ControlPlace* FindControlPlace(const char* name, int index) {
  for (const ControlPlace& place : kTable) {
    // Both must match: "btnMove" with the default index -1 finds nothing, as its members are 0 and
    // 1.
    if (std::strcmp(place.name, name) == 0 && place.index == index) return &place;
  }
  return nullptr;
}

}  // namespace kerrow::ui
