#pragma once
// Installs the sound content readers into every sample bank: the effect
// renderer (ZunFx) and, once it exists, the encoded-sample reader. The
// client calls this once at start, before the first sound is looked up.

namespace zun::tidemark::sound {

void InstallSoundContentLoaders();

} // namespace zun::tidemark::sound
