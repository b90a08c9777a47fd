// Munkres (Hungarian) assignment solver: shared state and step routines.
//
// The steps communicate only through these library-level variables, which
// stay visible at the library boundary so that each step can be driven and
// inspected on its own.  One call at a time: R calls from a single thread,
// and R_qv_munkres refuses a call that starts while another holds the
// state.  Each routine works only while the pointers it dereferences are
// set, and otherwise returns without effect; after a call of R_qv_munkres
// they are all unset again.
#ifndef QUORVEL_MUNKRES_H
#define QUORVEL_MUNKRES_H

extern "C" {

extern double *C;     // cost matrix, rn x cn, column-major, the caller's
extern int *M;        // marks, same layout: 0 none, 1 star, 2 prime
extern int *R_cov;    // row covers (rn), the caller's fourth argument
extern int *C_cov;    // column covers (cn), the caller's fifth argument
extern int rn;        // rows
extern int cn;        // columns
extern int *path_row; // alternating path built by step 5
extern int *path_col;
extern int path0_row; // primed zero that starts the next path
extern int path0_col;

int step1(void);
int step2(void);
int step3(void);
int step4(void);
int step5(void);
int step6(void);

void clear_covers(void);
int find_star_in_col(int col);
int find_prime_in_row(int row);
void convert_path(int last);
void erase_primes(void);
double find_smallest(void);

void PrintMat(const char *message);

void R_qv_munkres(double *cost, int *nrow, int *ncol, int *assign_row,
                  int *assign_col);

} // extern "C"

#endif
