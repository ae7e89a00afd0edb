# The two commands a fresh machine needs: `make run` and `make test`.
.PHONY: run test bench build deps clean

deps:
	@scripts/install-deps

build: deps
	@scripts/build

run: deps
	@scripts/build kestrum
	@scripts/run

test:
	@scripts/test

bench: build
	@scripts/bench

clean:
	rm -rf build
