#pragma once
// The offscreen application the widget tests run in, with the host's Qt side started headless.

namespace zarnqt_test {

void EnsureHost();

} // namespace zarnqt_test
