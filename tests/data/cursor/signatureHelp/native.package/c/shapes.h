/*
 * Covers many C declaration forms: macros with and without values, typedefs, a forward-declared
 * struct, an enum, and prototypes with unnamed, variadic and pointer parameters.
 */
#ifndef SHAPES_H
#define SHAPES_H

#include <stddef.h>

#define SHAPES_ENABLED
#define SHAPES_VERSION 3
#define SHAPES_MASK 0xFFul
#define SHAPES_BIG 5ll
#define SHAPES_SMALL 7u
#define SHAPES_FIRST 4 + 5
#define SHAPES_SUM (1 + 2)
#define SHAPES_NEGATIVE -1
#define SHAPES_SQUARE(x) ((x) * (x))

typedef unsigned int shapes_id;
typedef struct shapes_point shapes_point_t;

/* Declared ahead of its definition: the definition's fields count. */
struct shapes_point;
struct shapes_point {
    int x;
    int y;
    const char *label;
};

/* SHAPES_RED is 0, and SHAPES_BLUE counts on from the explicit 5 to 6. */
enum shapes_color { SHAPES_RED, SHAPES_GREEN = 5, SHAPES_BLUE };

int shapes_add(int a, int b);
double shapes_scale(double, float factor);
int shapes_log(const char *format, ...);
size_t shapes_length(const struct shapes_point *point);
void shapes_reset(void);

#endif
