/*
 * Gives C code an integer limit macro and two function prototypes.
 */
#ifndef COUNTER_H
#define COUNTER_H

#define COUNTER_LIMIT 8

int counter_add(int total, int step);
const char *counter_name(void);

#endif
