# The project's commands.  `make run` and `make test` are the two the README
# documents; the others are their parts.
R       ?= R
RSCRIPT ?= Rscript
LIB     ?= $(CURDIR)/.lib
BUILD   ?= $(CURDIR)/.build
UNIT    ?= $(CURDIR)/build/unit
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)

VERSION := $(shell sed -n 's/^Version: //p' DESCRIPTION)
TARBALL := $(BUILD)/quorvel_$(VERSION).tar.gz
PACKAGE_FILES := DESCRIPTION NAMESPACE $(wildcard R/*.R src/*.cpp src/*.h \
                 src/Makevars man/*.Rd tests/*.R tests/testthat/*.R)
CHECK_ENV := _R_CHECK_CRAN_INCOMING_REMOTE_=FALSE \
             _R_CHECK_SYSTEM_CLOCK_=FALSE

.PHONY: run test deps install rtest unit unit-plain unit-sanitized check bench clean

run: install
	R_LIBS=$(LIB) $(RSCRIPT) examples/tour.R

test: deps install rtest unit check

deps:
	bash tools/install-deps

$(TARBALL): $(PACKAGE_FILES)
	mkdir -p $(BUILD)
	cd $(BUILD) && $(R) CMD build --no-manual $(CURDIR)

# A fresh install every time: the tests run against what a user would get.
install: $(TARBALL)
	rm -rf $(LIB) && mkdir -p $(LIB)
	$(R) CMD INSTALL --no-test-load --library=$(LIB) $(TARBALL)

rtest: install
	R_LIBS=$(LIB) $(RSCRIPT) tools/run-tests.R tests/testthat

unit: unit-plain unit-sanitized

unit-plain unit-sanitized: unit-%:
	cmake -S tests/unit -B $(UNIT)/$* -DQUORVEL_SANITIZE=$(if $(filter sanitized,$*),ON,OFF) >/dev/null
	cmake --build $(UNIT)/$* -j $(JOBS)
	ctest --test-dir $(UNIT)/$* --output-on-failure -j $(JOBS)

check: $(TARBALL)
	cd $(BUILD) && $(CHECK_ENV) $(R) CMD check --as-cran --no-manual $(TARBALL)
	bash tools/check-status $(BUILD)/quorvel.Rcheck/00check.log

bench: install
	bash bench/run

clean:
	rm -rf $(LIB) $(BUILD) build
