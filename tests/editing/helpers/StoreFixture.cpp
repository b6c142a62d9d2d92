// The store's archive fixture, compiled into every editing test so that the
// two areas share one fixture.
#include "../../store/helpers/ArchiveFixture.cpp"
