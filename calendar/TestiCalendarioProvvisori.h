#pragma once

// The calendar's wording for the entries the scheduler uses so far, until the
// complete table of named texts takes its place.
void installaTestiCalendarioProvvisori();
