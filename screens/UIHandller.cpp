#include "screens/UIHandller.h"

// The fields are all there is for now: the board, the image check and sign-in drive the
// panels through them.
