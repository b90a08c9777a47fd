# The project's commands.  `make run` and `make test` are the two the README
# documents; the others are their parts.  Steps print one line each and keep
# their output in .build/logs (shown when a step fails); `make V=1 ...`
# shows everything.  Everything they build goes to .build (the tarball, the
# check, the unit and fuzz builds, the site), which `make clean` removes.
R       ?= R
RSCRIPT ?= Rscript
LIB     ?= $(CURDIR)/.lib
BUILD   ?= $(CURDIR)/.build
UNIT    ?= $(BUILD)/unit
# Parallel jobs: the cores, at most 4.
JOBS    ?= $(shell n=$$(nproc 2>/dev/null || echo 2); [ $$n -gt 4 ] && n=4; echo $$n)
V       ?= 0
FUZZ_SECONDS ?= 60
SMOKE_SECONDS ?= 10
FUZZ_JOBS ?= $(JOBS)

VERSION := $(shell sed -n 's/^Version: //p' DESCRIPTION)
TARBALL := $(BUILD)/quorvel_$(VERSION).tar.gz
LOGS    := $(BUILD)/logs
PACKAGE_FILES := DESCRIPTION NAMESPACE NEWS.md $(wildcard R/*.R src/*.cpp src/*/*.cpp src/*/*.h \
                 src/Makevars man/*.Rd tests/*.R tests/testthat/*.R \
                 vignettes/*.Rmd inst/extdata/*)
CHECK_ENV := _R_CHECK_CRAN_INCOMING_REMOTE_=FALSE \
             _R_CHECK_SYSTEM_CLOCK_=FALSE
# The package's sources compile JOBS at a time wherever R builds them: the
# install, the one R CMD build makes to build the vignette, and R CMD check's.
COMPILE := MAKEFLAGS=-j$(JOBS)

# $(call step,LABEL,COMMAND[,SUMMARY]): COMMAND quietly, or as it is with V=1.
ifeq ($(V),1)
step = $(2)
else
step = @bash tools/quiet '$(1)' '$(LOGS)/$(1).log' '$(2)' '$(3)'
endif

.PHONY: run test deps install rtest unit unit-plain unit-sanitized check \
        fuzz fuzz-smoke valgrind bench site clean

run: install
	@R_LIBS=$(LIB) $(RSCRIPT) examples/tour.R

test: deps install rtest unit fuzz-smoke check

deps:
	$(call step,deps,bash tools/install-deps)

$(TARBALL): $(PACKAGE_FILES)
	@mkdir -p $(BUILD)
	$(call step,build,cd $(BUILD) && $(COMPILE) $(R) CMD build --no-manual $(CURDIR))

# A fresh install every time: the tests run against what a user would get.
install: $(TARBALL)
	$(call step,install,rm -rf $(LIB) && mkdir -p $(LIB) && \
	  $(COMPILE) $(R) CMD INSTALL --no-test-load --library=$(LIB) $(TARBALL))

rtest: install
	@R_LIBS=$(LIB) V=$(V) $(RSCRIPT) tools/run-tests.R tests/testthat

unit: unit-plain unit-sanitized

unit-plain unit-sanitized: unit-%:
	$(call step,unit-$*,\
	  cmake -S tests/unit -B $(UNIT)/$* -DQUORVEL_SANITIZE=$(if $(filter sanitized,$*),ON,OFF) && \
	  cmake --build $(UNIT)/$* -j $(JOBS) && \
	  ctest --test-dir $(UNIT)/$* --output-on-failure -j $(JOBS),tests passed)

# libFuzzer on every .C entry point, FUZZ_SECONDS per target, FUZZ_JOBS at a time.
fuzz:
	@FUZZ_BUILD=$(BUILD)/fuzz FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_JOBS=$(FUZZ_JOBS) bash tools/fuzz

# The short run that `make test` (and so CI) includes.
fuzz-smoke:
	@FUZZ_BUILD=$(BUILD)/fuzz FUZZ_SECONDS=$(SMOKE_SECONDS) FUZZ_JOBS=$(FUZZ_JOBS) bash tools/fuzz

# The R tests under valgrind; about half an hour, so not part of `make test`.
valgrind: deps install
	@R_LIBS=$(LIB) bash tools/valgrind tests/testthat

check: $(TARBALL)
	$(call step,check,cd $(BUILD) && $(CHECK_ENV) $(COMPILE) $(R) CMD check --as-cran --no-manual $(TARBALL))
	@bash tools/check-status $(BUILD)/quorvel.Rcheck/00check.log

bench: install
	bash bench/run

# The website (pkgdown) of the installed package into .build/site; not part
# of `make test`.
site: deps install
	$(call step,site,R_LIBS=$(LIB) $(RSCRIPT) tools/build-site.R,Writing to:)

clean:
	rm -rf $(LIB) $(BUILD)
