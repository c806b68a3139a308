#pragma once
// An amount in Chinese capital numerals (大写) as finance staff write it on a notice or a cheque:
// 壹万贰仟叁佰肆拾伍元陆角柒分. Rules:
//  - every unit is written, 拾 included (10.00 is 壹拾元整);
//  - zeros between digits are one 零 (100,001.01 is 壹拾万零壹元零壹分); trailing zeros of the yuan
//    part are not written (1,000,000.00 is 壹佰万元整);
//  - 元 followed by 零 when the 角 is 0 and the 分 is not (325.04 is 叁佰贰拾伍元零肆分), and when
//    the yuan part ends in 0 and 角 follows (1,680.32 is 壹仟陆佰捌拾元零叁角贰分);
//  - 整 after 元 or 角 when nothing follows; none after 分;
//  - less than one yuan starts at the 角 or 分 (0.05 is 伍分); zero is 零元整.
#include <QString>

#include <optional>

namespace reports {

// The amount rounded to cents, in capitals. Empty for a negative amount, one that is not finite, or
// one of a trillion yuan or more: a notice never asks for those.
std::optional<QString> chineseCapitalAmount(double amount);

} // namespace reports
