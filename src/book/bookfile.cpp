#include "book/book.h"

