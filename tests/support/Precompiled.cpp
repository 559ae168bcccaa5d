// The translation unit that carries the test executables' shared precompiled headers; it
// has no code of its own.
