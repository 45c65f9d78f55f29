// Hands the kernel's device operations to the toolkit's platform code, which opens the window
// devices of views through them (the platform layer sits below the kernel and cannot call it).
#pragma once

void gdev_install_platform_hooks();
