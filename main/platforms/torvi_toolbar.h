// The TORVI tool bar's login and item-selection commands: the platform's own login
// and item programs named by pz_set.ini, started without a shell. Only the copies this
// program started are ended before a new start.
#pragma once

#include <functional>

// "用户登陆 ": ends the login program started before, then starts it again.
void TorviLoginClick();
// " 选择试验类型 ": with a TORVI login in the transfer database, starts the item
// program and waits (messages processed every 100 ms) until it ends or `closing` says
// the program is closing.
void TorviSelTypeClick(const std::function<bool()>& closing = {});
