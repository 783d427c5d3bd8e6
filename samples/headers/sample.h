/* A small sample header. */
#define MAX_ITEMS 64
#define VERSION_TEXT "1.2"
typedef struct point {
    short x;
    long  y;
} POINT;
/* BLUE follows GREEN and so is 5, while RED is 0. */
typedef enum colour { RED, GREEN = 4, BLUE } COLOUR;
int __stdcall draw_point(POINT *p, int colour);
