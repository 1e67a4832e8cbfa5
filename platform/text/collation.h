#ifndef PARLAN_PLATFORM_TEXT_COLLATION_H
#define PARLAN_PLATFORM_TEXT_COLLATION_H

// Placeholder: the shared locale-aware comparison is being written.

#endif
