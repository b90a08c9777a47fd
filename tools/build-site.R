# Builds the website with pkgdown (_pkgdown.yml, pkgdown/) into .build/site,
# running the examples and the vignette against the installed package.  It
# asks no server whether the package is on CRAN: the site's links stay those
# of the checkout.
options(pkgdown.internet = FALSE)
pkgdown::build_site(devel = FALSE, install = FALSE, new_process = FALSE, preview = FALSE)
