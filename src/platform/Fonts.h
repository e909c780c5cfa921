#pragma once

namespace tavrel::platform {

// Makes the fonts that the window and the label templates name available: Tahoma from the
// Wine font folder (outside fontconfig's paths) and metric-compatible stand-ins for
// Arial and Times New Roman. Call once after the application object exists.
void registerProgramFonts();

} // namespace tavrel::platform
