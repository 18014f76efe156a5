#include "ops/rotater.h"

void ShowRotateWindow() {}
