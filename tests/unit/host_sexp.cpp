// A small stand-in for R's vectors, enough for the library's .Call faces:
// logical, integer and double vectors with a dim attribute, lists, scalars,
// regions of vectors, the PROTECT stack as a counter and R_alloc; attributes
// by symbol, and character vectors (a string's characters a std::string,
// NA_STRING's "NA") for the results that carry names, a class or digits.
// Vectors stay alive until the next host_reset(), so a test can read a
// result after the call has returned.
#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host_record.h"

struct SEXPREC {
    SEXPTYPE type;
    R_xlen_t length;
    void *data; // the elements: a list's and a string vector's are SEXPs
    std::map<SEXP, SEXP> attributes;
};

static SEXPREC nil_object{NILSXP, 0, nullptr, {}};
static SEXPREC dim_symbol{SYMSXP, 0, nullptr, {}};
static SEXPREC names_symbol{SYMSXP, 0, nullptr, {}};
static SEXPREC dimnames_symbol{SYMSXP, 0, nullptr, {}};
static SEXPREC class_symbol{SYMSXP, 0, nullptr, {}};
static std::string na_text("NA");
static SEXPREC na_string{CHARSXP, 2, &na_text, {}}; // R's NA_character_
static std::map<std::string, SEXPREC> symbols; // Rf_install's
static std::vector<SEXP> vectors;       // every vector made since the reset
static std::vector<void *> transient;   // R_alloc blocks, freed at the reset
static std::vector<SEXP> strings;       // Rf_mkString's CHARSXPs

void host_sexp_reset() {
    for (SEXP x : vectors) {
        std::free(x->data);
        delete x;
    }
    vectors.clear();
    for (void *block : transient)
        std::free(block);
    transient.clear();
    for (SEXP chars : strings) {
        delete static_cast<std::string *>(chars->data);
        delete chars;
    }
    strings.clear();
}

static std::size_t element_size(SEXPTYPE type) {
    switch (type) {
    case LGLSXP:
    case INTSXP:
        return sizeof(int);
    case REALSXP:
        return sizeof(double);
    case STRSXP:
    case VECSXP:
        return sizeof(SEXP);
    default:
        host_failure("the stand-in makes no vectors of type " + std::to_string(type));
        return sizeof(double);
    }
}

// Regions are read from the plain data: the stand-in makes no ALTREP vectors.
template <class T> static R_xlen_t get_region(SEXP x, R_xlen_t i, R_xlen_t n, T *buf) {
    const R_xlen_t count = i < x->length ? std::min(n, x->length - i) : 0;
    std::memcpy(buf, static_cast<const T *>(x->data) + i, sizeof(T) * count);
    return count;
}

extern "C" {

SEXP R_NilValue = &nil_object;
SEXP R_DimSymbol = &dim_symbol;
SEXP R_NamesSymbol = &names_symbol;
SEXP R_DimNamesSymbol = &dimnames_symbol;
SEXP R_ClassSymbol = &class_symbol;
SEXP R_NaString = &na_string;

SEXP Rf_install(const char *name) {
    SEXPREC &symbol = symbols[name];
    symbol.type = SYMSXP;
    return &symbol;
}

int(OBJECT)(SEXP x) { return x->attributes.count(R_ClassSymbol) ? 1 : 0; }
int(ALTREP)(SEXP) { return 0; } // the stand-in makes no ALTREP vectors

SEXP(STRING_ELT)(SEXP x, R_xlen_t i) { return static_cast<SEXP *>(x->data)[i]; }
void SET_STRING_ELT(SEXP x, R_xlen_t i, SEXP v) { static_cast<SEXP *>(x->data)[i] = v; }
const char *(R_CHAR)(SEXP x) { return static_cast<const std::string *>(x->data)->c_str(); }

// A one-string character vector; its CHARSXP holds a std::string.
SEXP Rf_mkString(const char *text) {
    SEXP x = Rf_allocVector(STRSXP, 1);
    SEXP chars = new SEXPREC{CHARSXP, 1, new std::string(text), {}};
    strings.push_back(chars);
    static_cast<SEXP *>(x->data)[0] = chars;
    return x;
}

SEXP Rf_ScalarString(SEXP chars) {
    SEXP x = Rf_allocVector(STRSXP, 1);
    SET_STRING_ELT(x, 0, chars);
    return x;
}

SEXP Rf_allocVector(SEXPTYPE type, R_xlen_t length) {
    host_note_call();
    SEXP x = new SEXPREC{type, length, nullptr, {}};
    // R leaves a fresh vector's contents unset; fill it with a pattern so
    // that a test notices an element the library forgot to write.
    const std::size_t bytes = static_cast<std::size_t>(length) * element_size(type);
    x->data = std::malloc(bytes ? bytes : 1);
    std::memset(x->data, 0xA5, bytes);
    if (type == VECSXP) // R's lists start out as NULLs
        for (R_xlen_t k = 0; k < length; k++)
            static_cast<SEXP *>(x->data)[k] = R_NilValue;
    vectors.push_back(x);
    host().vectors++;
    host().events.push_back("alloc");
    return x;
}

SEXP Rf_allocMatrix(SEXPTYPE type, int nrow, int ncol) {
    SEXP x = Rf_allocVector(type, static_cast<R_xlen_t>(nrow) * ncol);
    SEXP dim = Rf_allocVector(INTSXP, 2);
    INTEGER(dim)[0] = nrow;
    INTEGER(dim)[1] = ncol;
    x->attributes[R_DimSymbol] = dim;
    return x;
}

int(TYPEOF)(SEXP x) { return static_cast<int>(x->type); }
R_xlen_t(XLENGTH)(SEXP x) { return x->length; }
R_xlen_t Rf_xlength(SEXP x) { return x->length; }
int(LENGTH)(SEXP x) { return static_cast<int>(x->length); }
R_len_t Rf_length(SEXP x) { return static_cast<R_len_t>(x->length); }
Rboolean(Rf_isNull)(SEXP x) { return x->type == NILSXP ? TRUE : FALSE; }

int *(INTEGER)(SEXP x) { return static_cast<int *>(x->data); }
int *(LOGICAL)(SEXP x) { return static_cast<int *>(x->data); }
double *(REAL)(SEXP x) { return static_cast<double *>(x->data); }
SEXP(VECTOR_ELT)(SEXP x, R_xlen_t i) { return static_cast<SEXP *>(x->data)[i]; }
SEXP SET_VECTOR_ELT(SEXP x, R_xlen_t i, SEXP v) { return static_cast<SEXP *>(x->data)[i] = v; }

SEXP Rf_classgets(SEXP x, SEXP value) {
    x->attributes[R_ClassSymbol] = value;
    return value;
}

// Attributes live in a map here, not in a pairlist: code that walks one
// (to prefetch it) finds none.
SEXP(ATTRIB)(SEXP) { return R_NilValue; }
SEXP(CAR)(SEXP) { return R_NilValue; }

// Same type, length and elements (a string vector's strings, a list's
// members compared in turn); attributes are not compared.
Rboolean R_compute_identical(SEXP x, SEXP y, int) {
    if (x == y)
        return TRUE;
    if (x->type != y->type || x->length != y->length)
        return FALSE;
    switch (x->type) {
    case CHARSXP:
        return *static_cast<std::string *>(x->data) == *static_cast<std::string *>(y->data)
                   ? TRUE : FALSE;
    case STRSXP:
    case VECSXP:
        for (R_xlen_t k = 0; k < x->length; k++)
            if (!R_compute_identical(VECTOR_ELT(x, k), VECTOR_ELT(y, k), 0))
                return FALSE;
        return TRUE;
    case NILSXP:
        return TRUE;
    default:
        return std::memcmp(x->data, y->data, x->length * element_size(x->type)) == 0 ? TRUE
                                                                                    : FALSE;
    }
}

R_xlen_t INTEGER_GET_REGION(SEXP x, R_xlen_t i, R_xlen_t n, int *buf) {
    return get_region(x, i, n, buf);
}
R_xlen_t LOGICAL_GET_REGION(SEXP x, R_xlen_t i, R_xlen_t n, int *buf) {
    return get_region(x, i, n, buf);
}
R_xlen_t REAL_GET_REGION(SEXP x, R_xlen_t i, R_xlen_t n, double *buf) {
    return get_region(x, i, n, buf);
}

SEXP Rf_getAttrib(SEXP x, SEXP name) {
    auto it = x->attributes.find(name);
    return it == x->attributes.end() ? R_NilValue : it->second;
}

SEXP Rf_setAttrib(SEXP x, SEXP name, SEXP value) {
    if (value == R_NilValue)
        x->attributes.erase(name);
    else
        x->attributes[name] = value;
    return value;
}

SEXP Rf_protect(SEXP x) {
    host().protect_depth++;
    return x;
}

void Rf_unprotect(int n) { host().protect_depth -= n; }

SEXP Rf_ScalarInteger(int value) {
    SEXP x = Rf_allocVector(INTSXP, 1);
    INTEGER(x)[0] = value;
    return x;
}

SEXP Rf_ScalarLogical(int value) {
    SEXP x = Rf_allocVector(LGLSXP, 1);
    LOGICAL(x)[0] = value;
    return x;
}

SEXP Rf_ScalarReal(double value) {
    SEXP x = Rf_allocVector(REALSXP, 1);
    REAL(x)[0] = value;
    return x;
}

// R's coercions of the first element; a double that is not a whole number
// in int range becomes NA, as R would warn and give.
int Rf_asInteger(SEXP x) {
    if (x->length < 1)
        return NA_INTEGER;
    if (x->type == REALSXP) {
        double v = REAL(x)[0];
        return std::isfinite(v) && std::fabs(v) <= 2147483647.0 ? static_cast<int>(v)
                                                                : NA_INTEGER;
    }
    return INTEGER(x)[0];
}

int Rf_asLogical(SEXP x) {
    if (x->length < 1)
        return NA_LOGICAL;
    if (x->type == REALSXP) {
        double v = REAL(x)[0];
        return std::isnan(v) ? NA_LOGICAL : v != 0.0;
    }
    int v = INTEGER(x)[0];
    return v == NA_INTEGER ? NA_LOGICAL : v != 0;
}

double Rf_asReal(SEXP x) {
    if (x->length < 1)
        return R_NaReal;
    if (x->type == REALSXP)
        return REAL(x)[0];
    int v = INTEGER(x)[0];
    return v == NA_INTEGER ? R_NaReal : static_cast<double>(v);
}

char *R_alloc(size_t elements, int size) {
    host_note_call();
    void *block = std::calloc(elements ? elements : 1, size > 0 ? size : 1);
    transient.push_back(block);
    return static_cast<char *>(block);
}

} // extern "C"
