#include "ops/frm.h"

void ShowMoveWindow() {}
